#!/bin/bash
# WHIRL1 in xterm as a VT340 with 256 colour registers, under Xvfb: sixel in
# shared colour registers is chosen; a capture read at each picture pixel's
# centre shows the picture exactly, at 4:3, every row at one phase, and
# moving; after a key, SIGTERM, SIGTERM then SIGCONT, SIGTSTP and SIGCONT,
# and a closed terminal, no picture is left, the modes are as before, and
# mode 1070 and the number of colour registers are as before (asked after).
set -u
PROGRAM=$1
ROW_PHASES=$2
. "$(dirname "$0")/lib.sh"
need xterm Xvfb xdotool import convert compare
export LANG=C.UTF-8
start_xvfb

# What the shell asks xterm of its graphics state, before and after the run:
# mode 1070 (DECRQM) and the colour registers (XTSMGRAPHICS), ended by DA1.
cat > "$WORK/ask.sh" <<'ASK'
saved=$(stty -g)
stty raw -echo
printf '\033[?1070$p\033[?1;1;0S\033[c'
reply=""
while IFS= read -r -s -n1 -t 2 ch; do
  reply="$reply$ch"
  case "$reply" in *$'\e'\[\?*c) break ;; esac
done
stty "$saved"
printf '%s' "$reply" | od -An -c | tr -s ' \n' ' ' > "$1"
ASK

# run_in_xterm COMMAND: COMMAND in a fresh 160 x 50 VT340 xterm whose shell
# records the graphics state and the modes before and after, and the exit code.
run_in_xterm() {
  rm -f "$WORK/rc" "$WORK/pid" "$WORK/stty.after" "$WORK/stats" "$WORK/printed" "$WORK/graphics."*
  cat > "$WORK/run.sh" <<SCRIPT
stty -g > "$WORK/stty.before"
tty > "$WORK/tty"
bash "$WORK/ask.sh" "$WORK/graphics.before"
clear
$*
echo \$? > "$WORK/rc"
stty -g > "$WORK/stty.after"
bash "$WORK/ask.sh" "$WORK/graphics.after"
printf '\033[H\033[2Jthe end\n'
touch "$WORK/printed"
exec sleep 600
SCRIPT
  xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry 160x50+0+0 -e bash "$WORK/run.sh" 2>/dev/null &
  XTERM_PID=$!
  wait_for 10 sh -c "xdotool search --pid $XTERM_PID >/dev/null 2>&1" || fail "xterm did not open"
  SHOT_WINDOW=$(xdotool search --pid "$XTERM_PID" | head -1)
}
close_xterm() { kill "$XTERM_PID" 2>/dev/null; wait "$XTERM_PID" 2>/dev/null; }

PROGRAM_RUN="sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u DISPLAY -u WAYLAND_DISPLAY -u WHIRL_TERMINAL WHIRL_DISPLAY=terminal WHIRL_STATS=1 \"$PROGRAM\" 2> \"$WORK/stats\"'"

rings_showing() {
  shot one
  [ "$(convert "$WORK/one.png" -unique-colors -format '%w' info:)" -gt 60 ]
}
no_picture() {
  shot gone
  [ "$(convert "$WORK/gone.png" -unique-colors -format '%w' info:)" -lt 10 ]
}

check_end() {
  local code=$1 why=$2
  wait_for 10 test -e "$WORK/printed" || fail "$why: the program did not end"
  [ "$(cat "$WORK/rc")" = "$code" ] || fail "$why: exit code $(cat "$WORK/rc"), not $code"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$why: terminal modes differ after the run"
  grep -q '1 0 7 0' "$WORK/graphics.before" || fail "$why: xterm did not answer for mode 1070: $(cat "$WORK/graphics.before")"
  cmp -s "$WORK/graphics.before" "$WORK/graphics.after" ||
    fail "$why: xterm's graphics state was $(cat "$WORK/graphics.before"), is $(cat "$WORK/graphics.after")"
  wait_for 5 no_picture || fail "$why: the picture is still on the screen"
}

# 1. Sixel in shared registers, exact, a key.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings in more than 60 colours"
wait_for 5 moving || fail "the colours do not move"
sleep 0.5
shot exact
xdotool windowfocus "$SHOT_WINDOW" 2>/dev/null
xdotool key x
check_end 0 "a key"
grep -q 'terminal: sixel in shared colour registers' "$WORK/stats" || fail "not sixel in shared registers: $(cat "$WORK/stats")"
# The picture alone: the window's border, then the black margins, trimmed.
convert "$WORK/exact.png" -trim +repage -trim +repage "$WORK/picture.png"
size=$(identify -format '%w %h' "$WORK/picture.png")
awk -v s="$size" 'BEGIN { split(s, d, " "); r = d[1] / d[2] * 3 / 4; exit !(r > 0.96 && r < 1.04) }' ||
  fail "the picture is $size, not 4:3 within 4 %"
"$ROW_PHASES" "$WORK/picture.png" 3 > "$WORK/phases" || fail "the capture could not be read"
off=$(awk '$1 == "off" { print $2 }' "$WORK/phases")
[ "$off" -le 640 ] || fail "$off of the 64,000 pixels are off their row's phase"
phases=$(awk '$1 != "off" { print $2 }' "$WORK/phases" | sort -u | tr '\n' ' ')
[ "$(wc -w <<<"$phases")" = 1 ] && [ "$phases" != "- " ] || fail "the rows are not at one phase: $phases"
close_xterm
echo "sixel in shared registers, exact ($size, $off off), a key: PASS"

# 2. SIGTERM.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings before SIGTERM"
kill -TERM "$(cat "$WORK/pid")"
check_end 143 "SIGTERM"
close_xterm
echo "SIGTERM: PASS"

# 3. SIGTERM then SIGCONT, as GNU timeout sends them.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings before SIGTERM and SIGCONT"
kill -TERM "$(cat "$WORK/pid")"; kill -CONT "$(cat "$WORK/pid")" 2>/dev/null
check_end 143 "SIGTERM then SIGCONT"
close_xterm
echo "SIGTERM then SIGCONT: PASS"

# 4. SIGTSTP takes the picture away while stopped; SIGCONT draws it again.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings before the stop"
kill -TSTP "$(cat "$WORK/pid")"
wait_for 5 sh -c "ps -o stat= -p $(cat "$WORK/pid") | grep -q '^T'" || fail "the program did not stop"
wait_for 5 no_picture || fail "stopped: the picture is still on the screen"
kill -CONT "$(cat "$WORK/pid")"
wait_for 10 rings_showing || fail "no rings after SIGCONT"
wait_for 5 moving || fail "the colours do not move after SIGCONT"
xdotool windowfocus "$SHOT_WINDOW" 2>/dev/null
xdotool key x
check_end 0 "SIGTSTP and SIGCONT"
close_xterm
echo "stop and continue: PASS"

# 5. The terminal closed under it: the program ends.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings before the terminal is closed"
pid=$(cat "$WORK/pid")
close_xterm
wait_for 10 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program outlived its terminal"
echo "closed terminal: PASS"
