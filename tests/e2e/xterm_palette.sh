#!/bin/bash
# WHIRL1 in xterm under Xvfb, which answers for its palette: palette mode,
# the rings in many colours and moving, and xterm's own palette back after
# every way out (a key, SIGTERM, SIGTSTP and SIGCONT), the modes as before.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need xterm Xvfb xdotool import convert compare
export LANG=C.UTF-8
start_xvfb

# run_in_xterm COMMAND: COMMAND in a fresh 160 x 50 xterm whose shell records
# the modes before and after and the exit code, then prints cells in colours
# 16, 100 and 200, ten cells each, on the first free line.
run_in_xterm() {
  rm -f "$WORK/rc" "$WORK/pid" "$WORK/stty.after" "$WORK/stats"
  cat > "$WORK/run.sh" <<SCRIPT
stty -g > "$WORK/stty.before"
tty > "$WORK/tty"
clear
$*
echo \$? > "$WORK/rc"
stty -g > "$WORK/stty.after"
printf '\033[H\033[2J\033[48;5;16m          \033[48;5;100m          \033[48;5;200m          \033[0m\n'
touch "$WORK/printed"
exec sleep 600
SCRIPT
  rm -f "$WORK/printed"
  xterm -geometry 160x50+0+0 -e bash "$WORK/run.sh" 2>/dev/null &
  XTERM_PID=$!
  wait_for 20 sh -c "xdotool search --pid $XTERM_PID >/dev/null 2>&1" || fail "xterm did not open"
  SHOT_WINDOW=$(xdotool search --pid "$XTERM_PID" | head -1)
}
close_xterm() { kill "$XTERM_PID" 2>/dev/null; wait "$XTERM_PID" 2>/dev/null; }

PROGRAM_RUN="sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u DISPLAY -u WAYLAND_DISPLAY -u WHIRL_TERMINAL WHIRL_DISPLAY=terminal WHIRL_STATS=1 \"$PROGRAM\" 2> \"$WORK/stats\"'"

# More than 60 colours on screen.
rings_showing() {
  shot one
  [ "$(convert "$WORK/one.png" -unique-colors -format '%w' info:)" -gt 60 ]
}

# sample_cells FILE: the colours at the centres of the three ten-cell groups
# of the first line.
sample_cells() {
  local w h cw ch x y out=""
  w=$(identify -format '%w' "$1"); h=$(identify -format '%h' "$1")
  cw=$(( (w - 4) / 160 )); ch=$(( (h - 4) / 50 ))
  y=$(( 2 + ch / 2 ))
  for group in 0 1 2; do
    x=$(( 2 + cw * (5 + 10 * group) ))
    out="$out $(convert "$1" -format "%[hex:p{$x,$y}]" info: | cut -c1-6)"
  done
  echo $out
}
# xterm's standard colours 16, 100 and 200.
STANDARD="000000 878700 FF00D7"
standard_palette() {
  shot cells
  [ "$(sample_cells "$WORK/cells.png")" = "$STANDARD" ]
}

check_end() {
  local code=$1 why=$2
  wait_for 10 test -e "$WORK/printed" || fail "$why: the program did not end"
  [ "$(cat "$WORK/rc")" = "$code" ] || fail "$why: exit code $(cat "$WORK/rc"), not $code"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$why: terminal modes differ after the run"
  wait_for 5 standard_palette || fail "$why: colours 16, 100, 200 show $(sample_cells "$WORK/cells.png"), not $STANDARD"
}

# 1. Palette mode, the rings moving, a key.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings in more than 60 colours"
wait_for 5 moving || fail "the colours do not move"
xdotool windowfocus "$SHOT_WINDOW" 2>/dev/null
xdotool key x
check_end 0 "a key"
grep -q 'terminal: palette mode' "$WORK/stats" || fail "not palette mode in xterm: $(cat "$WORK/stats")"
close_xterm
echo "palette mode, a key: PASS"

# 2. SIGTERM.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings before SIGTERM"
kill -TERM "$(cat "$WORK/pid")"
check_end 143 "SIGTERM"
close_xterm
echo "SIGTERM: PASS"

# 3. SIGTSTP puts the palette back while stopped; SIGCONT sets it again.
run_in_xterm "$PROGRAM_RUN"
wait_for 10 rings_showing || fail "no rings before the stop"
kill -TSTP "$(cat "$WORK/pid")"
wait_for 5 sh -c "ps -o stat= -p $(cat "$WORK/pid") | grep -q '^T'" || fail "the program did not stop"
printf '\033[H\033[2J\033[48;5;16m          \033[48;5;100m          \033[48;5;200m          \033[0m' > "$(cat "$WORK/tty")"
wait_for 5 standard_palette || fail "stopped: colours 16, 100, 200 show $(sample_cells "$WORK/cells.png"), not $STANDARD"
kill -CONT "$(cat "$WORK/pid")"
wait_for 10 rings_showing || fail "no rings after SIGCONT"
wait_for 5 moving || fail "the colours do not move after SIGCONT"
xdotool windowfocus "$SHOT_WINDOW" 2>/dev/null
xdotool key x
check_end 0 "SIGTSTP and SIGCONT"
close_xterm
echo "stop and continue: PASS"
