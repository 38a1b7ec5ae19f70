#!/bin/bash
# The beam in the window under Xvfb: captured and read row by row, the
# raster scan-out (the default) shows each row at the DAC state the beam met
# in one whole refresh, WHIRL1's bottom rows some 12 steps on from its top
# rows and none back, in each of a run of captures; WHIRL_SCANOUT=frame
# shows one state in every row; any other value is refused with exit code 2
# before the terminal is touched.
set -u
PROGRAM=$1
ROW_PHASES=$2
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool tmux import
start_xvfb

# capture SCANOUT [COUNT]: the phases of COUNT captures of the window (1 by
# default), as "row steps", in $WORK/SCANOUT.N.phases.
capture() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc"
  run_in_terminal 80 24 "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT WHIRL_SCANOUT=$1 DISPLAY=$DISPLAY '$PROGRAM'"
  wait_for 15 find_window WHIRL1 || fail "no window titled WHIRL1 appeared ($1)"
  sleep 1
  local i
  for i in $(seq 1 "${2:-1}"); do
    import -window "$WINDOW" "$WORK/$1.$i.png" || fail "no capture ($1)"
  done
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  wait_for 10 ended || fail "a key did not end the program ($1)"
  [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code) ($1)"
  for i in $(seq 1 "${2:-1}"); do
    "$ROW_PHASES" "$WORK/$1.$i.png" > "$WORK/$1.$i.phases" || fail "capture $i could not be read ($1)"
  done
}

capture raster 20
for i in $(seq 1 20); do check_phases raster "$WORK/raster.$i.phases"; done
capture frame
check_phases frame "$WORK/frame.1.phases"

tm kill-server 2>/dev/null
rm -f "$WORK/rc"
run_in_terminal 100 30 "env WHIRL_SCANOUT=sideways DISPLAY=$DISPLAY '$PROGRAM' 2> '$WORK/err'"
wait_for 10 ended || fail "a bad WHIRL_SCANOUT did not end the program"
[ "$(exit_code)" = 2 ] || fail "exit code $(exit_code) for a bad WHIRL_SCANOUT, not 2"
grep -q "WHIRL_SCANOUT=sideways is not a scan-out (use raster or frame)" "$WORK/err" || fail "message: $(cat "$WORK/err")"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after a bad WHIRL_SCANOUT"
echo "bad value: PASS"
