#!/bin/bash
# WHIRL1B's speed prompt in a real terminal: the prompt on the text screen,
# editing keys (also on a line over several rows), "Redo from start" and a new
# question mark, the cursor shapes, graphics only after a valid value, and a
# break with its pause; every run leaves the terminal's modes as they were.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need tmux
export LANG=C.UTF-8

PROMPT='Enter speed value: (300000 works good for my P3-850mhz machine'

# The program waits for a go-ahead so that its output is recorded from the
# first byte.
start() {
  rm -f "$WORK/go" "$WORK/rc" "$WORK/raw" "$WORK/shot.png"
  run_in_terminal 80 25 "while [ ! -e '$WORK/go' ]; do sleep 0.02; done
env WHIRL_DISPLAY=headless WHIRL_SCREENSHOT='$WORK/shot.png' '$PROGRAM'"
  wait_for 5 tm has-session || fail "tmux did not start"
  tm pipe-pane -O "cat >> '$WORK/raw'"
  touch "$WORK/go"
}
stop() {
  tm kill-server 2>/dev/null
  wait_for 5 sh -c "! tmux -L '$TMUX_SOCKET' has-session 2>/dev/null"
  rm -f "$WORK/rc"
}

row() { tm capture-pane -p | sed -n "$(($1 + 1))p"; }
cursor() { tm display-message -p '#{cursor_x},#{cursor_y}'; }
keys() { tm send-keys "$@"; }

# shows ROW TEXT CURSOR: waits until screen row ROW reads TEXT and the
# cursor stands at CURSOR ("x,y"), then says what it found if it never did.
showing() { [ "$(row "$1")" = "$2" ] && [ "$(cursor)" = "$3" ]; }
shows() {
  if ! wait_for 5 showing "$@"; then
    tm capture-pane -p | sed -n '1,16p' | cat -n >&2
    fail "row $1 is '$(row $1)' with the cursor at $(cursor); wanted '$2' at $3"
  fi
}

echo "== prompt, editing and Redo from start"
start
shows 0 "$PROMPT" 2,1
shows 1 "?" 2,1
keys 123 Left Left IC 9
shows 1 "? 1923" 4,1
keys Home DC
shows 1 "? 923" 2,1
keys End BSpace ' 45' C-Left
shows 1 "? 92 45" 5,1
keys C-End
shows 1 "? 92" 5,1
keys Tab 7
shows 1 "? 92      7" 11,1
keys C-b C-b
shows 1 "? 92      7" 2,1
keys C-f
shows 1 "? 92      7" 10,1
keys Escape
shows 1 "?" 2,1
keys 12abc Enter
shows 2 "" 2,4
shows 3 "Redo from start" 2,4
shows 4 "?" 2,4
keys 40000% Enter
shows 5 "" 2,8
shows 6 "Type mismatch" 2,8
shows 7 "Redo from start" 2,8
shows 8 "?" 2,8

echo "== a 255-character line over four rows of 80"
zeros=$(printf '%0254d' 0)
keys "${zeros}7" 999          # the three past 255 are refused with a beep
shows 11 "${zeros:0:16}7" 17,11
[ "$(row 8)" = "? ${zeros:0:78}" ] || fail "first row of the long line: '$(row 8)'"
keys Home
shows 8 "? ${zeros:0:78}" 2,8
keys $(printf 'Right %.0s' $(seq 100))
shows 8 "? ${zeros:0:78}" 22,9
keys DC                       # the tail moves back across three row edges
shows 11 "${zeros:0:15}7" 22,9
keys IC 1
shows 9 "${zeros:0:22}1${zeros:0:57}" 23,9
keys End
shows 11 "${zeros:0:16}7" 17,11
keys $(printf 'Left %.0s' $(seq 18))
shows 10 "${zeros:0:80}" 79,10
keys Enter
shows 13 "Overflow" 2,15
shows 14 "Redo from start" 2,15
shows 15 "?" 2,15
ended && fail "the program ended before a valid value"
[ -e "$WORK/shot.png" ] && fail "graphics entered before a valid value"
[ "$(tr -cd '\a' < "$WORK/raw" | wc -c)" = 3 ] || fail "not three beeps for three refused characters"
grep -q $'\e\\[4 q' "$WORK/raw" || fail "no underline cursor for overwrite mode"
grep -q $'\e\\[2 q' "$WORK/raw" || fail "no block cursor for insert mode"

echo "== a valid value enters graphics; a key ends it"
keys 5 Enter
sleep 0.5
ended && fail "the program ended right after the value: $(exit_code)"
keys q
wait_for 10 ended || fail "a key did not end the program"
[ "$(exit_code)" = 0 ] || fail "exit code $(exit_code), not 0"
[ -s "$WORK/shot.png" ] || fail "graphics were never entered"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the run"
grep -q $'\e\\[0 q' "$WORK/raw" || fail "the cursor shape was not put back"
stop

echo "== Ctrl-C breaks"
start
shows 1 "?" 2,1
keys 12 Left C-c
shows 1 "? 12*Break*" 31,2
shows 2 "Hit any key to return to system" 31,2
ended && fail "the program ended before the key of the pause"
keys x
wait_for 10 ended || fail "a key did not end the pause"
[ "$(exit_code)" = 0 ] || fail "exit code $(exit_code) after a break, not 0"
[ -e "$WORK/shot.png" ] && fail "a break entered graphics"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the break"
stop

echo "== input from a pipe, output on the terminal: each line shown once read"
run_in_terminal 80 25 "printf 'x\\n' | env WHIRL_DISPLAY=headless '$PROGRAM'"
wait_for 10 ended || fail "the end of the input did not end the program"
[ "$(exit_code)" = 255 ] || fail "exit code $(exit_code) at the end of the input, not 255"
shows 1 "? x" 0,6
shows 3 "Redo from start" 0,6
shows 4 "?" 0,6
shows 5 "Unprintable error in module WHIRL1B  at address 1000:0032" 0,6
stop

echo "== keys from the terminal, output to a file: a plain transcript"
run_in_terminal 80 25 "env WHIRL_DISPLAY=headless '$PROGRAM' > '$WORK/transcript'"
wait_for 5 grep -qs '^? ' "$WORK/transcript" || fail "no question in the transcript"
keys 12x Enter
keys 5 Enter
sleep 0.5
keys q
wait_for 10 ended || fail "a key did not end the program"
[ "$(exit_code)" = 0 ] || fail "exit code $(exit_code), not 0"
printf '%s\n' "$PROMPT" "? 12x" "" "Redo from start" "? 5" > "$WORK/want"
cmp -s "$WORK/want" "$WORK/transcript" || { diff "$WORK/want" "$WORK/transcript" >&2; fail "unexpected transcript"; }
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the run"
stop

echo "== the shell left the cursor mid-row: the prompt starts a row of its own"
run_in_terminal 80 25 "printf '%030d' 0; env WHIRL_DISPLAY=headless '$PROGRAM'"
zeros30=$(printf '%030d' 0)
shows 0 "$zeros30" 2,2
shows 1 "$PROMPT" 2,2
shows 2 "?" 2,2
stop

echo "== input from a pipe, output on the terminal: a break ends its row"
run_in_terminal 80 25 "printf '12\\003' | env WHIRL_DISPLAY=headless '$PROGRAM'"
wait_for 10 ended || fail "a break did not end the program"
[ "$(exit_code)" = 0 ] || fail "exit code $(exit_code) after a break, not 0"
shows 1 "? 12*Break*" 0,2
stop

echo "== keys from the terminal, output to a file: a break ends the file at *Break*, text is UTF-8"
rm -f "$WORK/transcript"
run_in_terminal 80 25 "env WHIRL_DISPLAY=headless '$PROGRAM' > '$WORK/transcript'"
wait_for 5 grep -qs '^? ' "$WORK/transcript" || fail "no question in the transcript"
keys 'é' Enter
keys 12 C-c
wait_for 10 ended || fail "a break did not end the program"
[ "$(exit_code)" = 0 ] || fail "exit code $(exit_code) after a break, not 0"
printf '%s\n%s\n\n%s\n%s' "$PROMPT" "? é" "Redo from start" "? 12*Break*" > "$WORK/want"
cmp -s "$WORK/want" "$WORK/transcript" || { od -c "$WORK/transcript" | tail -4 >&2; fail "unexpected transcript bytes"; }
stop

echo "== a long line, the terminal narrowed: the line is laid out again"
run_in_terminal 120 25 "env WHIRL_DISPLAY=headless '$PROGRAM'"
shows 1 "?" 2,1
zeros100=$(printf '%0100d' 0)
keys "$zeros100"
shows 1 "? $zeros100" 102,1
tm resize-window -x 30 -y 25
sleep 0.5
keys Home 9
line="? 9${zeros100:1}"
# Wherever the terminal put the line, the screen shows it once, whole, at
# the new width, with the cursor after the 9.
wait_for 5 sh -c "tmux -L '$TMUX_SOCKET' display-message -p '#{cursor_x}' | grep -qx 3" || fail "cursor not after the 9: $(cursor)"
y=$(cursor); y=${y#*,}
shows "$y" "${line:0:30}" "3,$y"
shows $((y + 1)) "${line:30:30}" "3,$y"
shows $((y + 2)) "${line:60:30}" "3,$y"
shows $((y + 3)) "${line:90}" "3,$y"
shows $((y + 4)) "" "3,$y"
[ "$(tm capture-pane -p | grep -c '^? ')" = 1 ] || { tm capture-pane -p >&2; fail "more than the one line on the screen"; }
keys End 1
line="${line}1"
shows $((y + 3)) "${line:90}" "13,$((y + 3))"
keys Enter
shows $((y + 5)) "Overflow" "2,$((y + 7))"
shows $((y + 6)) "Redo from start" "2,$((y + 7))"
shows $((y + 7)) "?" "2,$((y + 7))"
stop

echo "== stopped at the prompt: the terminal's own modes and cursor; continued, the line edits on"
rm -f "$WORK/raw"
run_in_terminal 80 25 "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env WHIRL_DISPLAY=headless \"$PROGRAM\"'"
wait_for 5 tm has-session || fail "tmux did not start"
tm pipe-pane -O "cat >> '$WORK/raw'"
shows 1 "?" 2,1
keys 12
shows 1 "? 12" 4,1
kill -TSTP "$(cat "$WORK/pid")"
wait_for 5 sh -c "[ \"\$(stty -g -F '$(tm display-message -p '#{pane_tty}')')\" = '$(cat "$WORK/stty.before")' ]" ||
  fail "stopped, the terminal's modes are not the shell's"
normal_cursor_last() { [ "$(tail -c 5 "$WORK/raw")" = $'\e[0 q' ]; }
wait_for 5 normal_cursor_last || fail "stopped, the cursor shape is not the terminal's own"
kill -CONT "$(cat "$WORK/pid")"
sleep 0.3
keys 3 Left Left IC 5
shows 1 "? 1523" 4,1
keys Enter
sleep 0.3
keys q
wait_for 10 ended || fail "a key did not end the program"
[ "$(exit_code)" = 0 ] || fail "exit code $(exit_code), not 0"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the run"
stop

echo "== the title: WHIRL1B's while it runs, the terminal's own again on a stop and at every end"
title() { tm display-message -p '#{pane_title}'; }
titled() { [ "$(title)" = "$1" ]; }
for ending in key signal; do
  rm -f "$WORK/raw"
  run_in_terminal 80 25 "printf '\033]2;the shell\007'; sh -c 'echo \$\$ > \"$WORK/pid\"; exec env WHIRL_DISPLAY=headless \"$PROGRAM\"'"
  wait_for 5 tm has-session || fail "tmux did not start"
  shows 1 "?" 2,1
  wait_for 5 titled WHIRL1B || fail "at the prompt the title is '$(title)', not WHIRL1B"
  kill -TSTP "$(cat "$WORK/pid")"
  wait_for 5 titled "the shell" || fail "stopped, the title is '$(title)', not the terminal's own"
  kill -CONT "$(cat "$WORK/pid")"
  wait_for 5 titled WHIRL1B || fail "continued, the title is '$(title)', not WHIRL1B"
  if [ $ending = key ]; then
    keys 7 Enter
    sleep 0.3
    keys q
  else
    kill -TERM "$(cat "$WORK/pid")"
  fi
  wait_for 10 ended || fail "$ending: the program did not end"
  wait_for 5 titled "the shell" || fail "ended by a $ending, the title is '$(title)', not the terminal's own"
  echo "title, ended by a $ending: PASS"
  stop
done

echo "== TERM=dumb: plain text, the line shown once accepted"
rm -f "$WORK/raw"
run_in_terminal 80 25 "while [ ! -e '$WORK/go' ]; do sleep 0.02; done
env TERM=dumb WHIRL_DISPLAY=headless '$PROGRAM'"
wait_for 5 tm has-session || fail "tmux did not start"
tm pipe-pane -O "cat >> '$WORK/raw'"
touch "$WORK/go"
shows 1 "?" 2,1
keys 19 BSpace 2 Enter
shows 1 "? 12" 0,2
keys q
wait_for 10 ended || fail "a key did not end the program"
[ "$(exit_code)" = 0 ] || fail "exit code $(exit_code), not 0"
grep -q $'\e' "$WORK/raw" && fail "control sequences sent to a dumb terminal: $(od -c "$WORK/raw" | head)"
stop
echo "PASS"
