#!/bin/bash
# WHIRL1 in a terminal with no display server: the rings show in colour at
# 4:3, re-fit when the terminal is resized, and a key (or SIGTERM) puts the
# terminal back exactly as it was: modes, main screen, visible cursor.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need tmux awk
export LANG=C.UTF-8

NO_DISPLAY="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT"

pane() { tm display-message -p "$1"; }
capture() { tm capture-pane -p -e -N; }

# For every screen row: the first and last column whose cell has a colour of
# its own (an upper half block or a background colour other than the
# margins' black), or "-" for none.
# tmux carries the attributes from one line to the next, so does this.
extent() {
  capture | sed 's/\xe2\x96\x80/#/g' | LC_ALL=C awk '
    BEGIN { bg = 0 }
    {
      line = $0; col = 0; first = -1; last = -1
      while (length(line) > 0) {
        if (substr(line, 1, 2) == "\033[") {
          end = index(line, "m")
          n = split(substr(line, 3, end - 3), p, ";")
          for (i = 1; i <= n; i++) {
            if (p[i] == "" || p[i] == 0 || p[i] == 49) bg = 0
            else if (p[i] == 48 && p[i + 1] == 5) { bg = (p[i + 2] != 16); i += 2 }
            else if (p[i] == 48) { bg = (p[i + 2] p[i + 3] p[i + 4] != "000"); i += 4 }
            else if (p[i] == 38) i += (p[i + 1] == 5) ? 2 : 4
          }
          line = substr(line, end + 1)
          continue
        }
        c = substr(line, 1, 1); line = substr(line, 2)
        if (c == "#" || bg) { if (first < 0) first = col; last = col }
        col++
      }
      print (first < 0 ? "-" : first " " last)
    }'
}

# expect_fit COLS ROWS LEFT TOP PCOLS PROWS: the picture fills exactly rows
# TOP.. and columns LEFT.. of a COLS x ROWS terminal, and nothing else.
fit_is() {
  local rows=$2 left=$3 top=$4 pcols=$5 prows=$6 want got
  want=$(for ((r = 0; r < rows; r++)); do
    if ((r >= top && r < top + prows)); then echo "$left $((left + pcols - 1))"; else echo "-"; fi
  done)
  got=$(extent)
  [ "$got" = "$want" ]
}

colours() { capture | grep -o '\[[34]8;[25];[0-9;]*' | sort -u | wc -l; }
showing() { [ "$(pane '#{alternate_on}#{cursor_flag}')" = 10 ] && [ "$(colours)" -gt 20 ]; }
restored() { [ "$(pane '#{alternate_on}#{cursor_flag}')" = 01 ] && ! capture | grep -q $'\xe2\x96\x80'; }

check_restored() {
  [ "$(exit_code)" = "$1" ] || fail "exit code $(exit_code), not $1"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the run"
  wait_for 5 restored || fail "alternate screen or hidden cursor left behind: $(pane '#{alternate_on}#{cursor_flag}')"
}

# 1. 24-bit colour, a re-fit on resize, a key.
run_in_terminal 120 40 "$NO_DISPLAY COLORTERM=truecolor '$PROGRAM'"
wait_for 10 showing || fail "no coloured picture on the alternate screen"
capture | grep -q '\[48;2;' || fail "24-bit colour was not used"
echo "distinct colour sequences on screen: $(colours)"
wait_for 5 fit_is 120 40 6 0 107 40 || { extent | sort | uniq -c; fail "picture does not fill 120 x 40 at 4:3"; }
capture | head -1 | grep -q $'^\e\\[48;2;0;0;0m      \e\\[' || fail "the margin is not black: $(capture | head -1 | cut -c1-40 | od -c)"
tm resize-window -x 80 -y 24
wait_for 5 fit_is 80 24 8 0 64 24 || { extent | sort | uniq -c; fail "picture not re-fitted to 80 x 24"; }
tm resize-window -x 100 -y 60
wait_for 5 fit_is 100 60 0 11 100 38 || { extent | sort | uniq -c; fail "picture not re-fitted to 100 x 60"; }
tm send-keys x
wait_for 10 ended || fail "a key did not end the program"
check_restored 0
echo "key: PASS"

# 2. The 256-colour fallback, and SIGTERM.
tm kill-server
rm -f "$WORK/rc" "$WORK/pid" "$WORK/stty.after"
run_in_terminal 120 40 "sh -c 'echo \$\$ > \"$WORK/pid\"; exec $NO_DISPLAY TERM=xterm-256color COLORTERM= \"$PROGRAM\"'"
wait_for 10 showing || fail "no coloured picture after the fallback to 256 colours"
capture | grep -q '\[48;5;' || fail "the 256-colour palette was not used"
kill -TERM "$(cat "$WORK/pid")"
wait_for 10 ended || fail "SIGTERM did not end the program"
check_restored 143
echo "SIGTERM: PASS"

# reset_run: a fresh tmux server and no results of an earlier run.
reset_run() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc" "$WORK/pid" "$WORK/stty.after" "$WORK/go" "$WORK/raw"
}
pane_modes() { stty -g -F "$(pane '#{pane_tty}')"; }

# 3. A key already in the terminal's queue at start ends the program at the
#    first poll: one pass, the start picture.
reset_run
run_in_terminal 80 24 "while [ ! -e '$WORK/go' ]; do sleep 0.02; done
env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=headless WHIRL_STATS=1 WHIRL_SCREENSHOT='$WORK/first.png' '$PROGRAM' 2> '$WORK/stats'"
wait_for 5 tm has-session || fail "tmux did not start"
tm send-keys x
sleep 0.3
touch "$WORK/go"
wait_for 10 ended || fail "the queued key did not end the program"
check_restored 0
grep -q '^whirl: 1 main-loop pass in [0-9.]* s (too few for a rate)$' "$WORK/stats" ||
  fail "not one pass, with no rate, with a key queued at start: $(cat "$WORK/stats")"
if command -v compare >/dev/null; then
  [ "$(compare -metric AE "$WORK/first.png" "$(dirname "$0")/../golden/whirl1_start.png" null: 2>&1)" = 0 ] ||
    fail "the picture at the end is not the start picture"
fi
echo "key queued at start: PASS"

# 4. Standard input closed: as with /dev/null, the end of the input ends it.
reset_run
run_in_terminal 120 40 "$NO_DISPLAY WHIRL_DISPLAY=terminal '$PROGRAM' <&-"
wait_for 5 ended || fail "with standard input closed the program did not end"
check_restored 0
echo "standard input closed: PASS"

# 5. Started by a script under timeout, which is not the terminal's
#    foreground job: it does not take the terminal, is not stopped, and the
#    timeout ends it.
reset_run
started=$(date +%s%N)
run_in_terminal 80 24 "bash -c \"timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=headless '$PROGRAM'\""
wait_for 6 ended || fail "under timeout the program hung"
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$elapsed_ms" -lt 4500 ] || fail "under timeout the program took ${elapsed_ms} ms"
check_restored 124
echo "under timeout: PASS"

# 6. SIGTSTP gives the terminal back (main screen, cursor, modes) and stops;
#    SIGCONT takes it again and draws the whole picture afresh.
reset_run
run_in_terminal 120 40 "sh -c 'echo \$\$ > \"$WORK/pid\"; exec $NO_DISPLAY COLORTERM=truecolor \"$PROGRAM\"'"
wait_for 10 showing || fail "no picture before the stop"
kill -TSTP "$(cat "$WORK/pid")"
wait_for 5 restored || fail "stopped, the terminal still shows the program: $(pane '#{alternate_on}#{cursor_flag}')"
wait_for 5 sh -c "[ \"\$(stty -g -F '$(pane '#{pane_tty}')')\" = '$(cat "$WORK/stty.before")' ]" ||
  fail "stopped, the terminal's modes are not the shell's"
grep -q '^T' <(ps -o stat= -p "$(cat "$WORK/pid")") || fail "the program did not stop"
printf 'SHELL-TEXT\r\n' > "$(pane '#{pane_tty}')"
kill -CONT "$(cat "$WORK/pid")"
wait_for 10 showing || fail "no picture after SIGCONT"
wait_for 5 fit_is 120 40 6 0 107 40 || { extent | sort | uniq -c; fail "the picture is not whole after SIGCONT"; }
capture | grep -q SHELL-TEXT && fail "text written while stopped is still in the margins"
tm send-keys x
wait_for 10 ended || fail "a key did not end the program after SIGCONT"
check_restored 0
echo "stop and continue: PASS"

# 7. TERM=dumb: no control sequence at all, so no terminal display; the
#    reason and the report, and the pause's key.
reset_run
run_in_terminal 100 30 "while [ ! -e '$WORK/go' ]; do sleep 0.02; done
$NO_DISPLAY TERM=dumb '$PROGRAM'"
wait_for 5 tm has-session || fail "tmux did not start"
tm pipe-pane -O "cat >> '$WORK/raw'"
touch "$WORK/go"
wait_for 5 sh -c "tmux -L '$TMUX_SOCKET' capture-pane -p | grep -q 'Hit any key'" || fail "no pause on a dumb terminal: $(tm capture-pane -p)"
tm capture-pane -p -J | grep -q 'no terminal display: TERM is dumb' || fail "no reason given: $(tm capture-pane -p)"
tm send-keys x
wait_for 5 ended || fail "the pause's key did not end the program"
[ "$(exit_code)" = 255 ] || fail "exit code $(exit_code), not 255"
grep -q $'\e' "$WORK/raw" && fail "control sequences sent to a dumb terminal: $(od -c "$WORK/raw" | head)"
echo "TERM=dumb: PASS"

# 8. Started in the background of an interactive shell (headless, as the
#    terminal display needs the foreground to start) and brought to the
#    foreground with fg, which sends a running job no SIGCONT: the program
#    sees the change by itself, takes the terminal, and a key ends it.
reset_run
run_in_terminal 120 40 "set -m
$NO_DISPLAY WHIRL_DISPLAY=headless '$PROGRAM' &
sleep 0.5
touch '$WORK/go'
fg"
wait_for 5 test -e "$WORK/go" || fail "the job was not started"
raw_now() { [ "$(pane_modes)" != "$(cat "$WORK/stty.before")" ]; }
wait_for 3 raw_now || fail "after fg the program did not take the terminal"
tm send-keys q
wait_for 5 ended || fail "after fg a key did not end the program"
check_restored 0
echo "background, then fg: PASS"
