#!/bin/bash
# The beam in the window under Xvfb: captured and read row by row, the
# raster scan-out (the default) shows each row at the DAC state the beam met,
# WHIRL1's bottom rows some 12 steps on from its top rows; WHIRL_SCANOUT=frame
# shows one state in every row; any other value is refused with exit code 2
# before the terminal is touched.
set -u
PROGRAM=$1
ROW_PHASES=$2
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool tmux import
start_xvfb
find_window() { WINDOW=$(xdotool search --onlyvisible --name '^WHIRL1$' 2>/dev/null | head -1); [ -n "$WINDOW" ]; }

# capture SCANOUT: the phases of one capture of the window, as "row steps".
capture() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc"
  run_in_terminal 80 24 "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT WHIRL_SCANOUT=$1 DISPLAY=$DISPLAY '$PROGRAM'"
  wait_for 15 find_window || fail "no window titled WHIRL1 appeared ($1)"
  sleep 1
  import -window "$WINDOW" "$WORK/$1.png" || fail "no capture ($1)"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  wait_for 10 ended || fail "a key did not end the program ($1)"
  [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code) ($1)"
  "$ROW_PHASES" "$WORK/$1.png" > "$WORK/$1.phases" || fail "the capture could not be read ($1)"
}

# Steps from each known row to the next, in -127..127, the beam's seam a
# drop of about one refresh (14 steps); "rises falls known rows".
steps_down_the_picture() {
  awk '$2 != "-" { if (have) { d = ($2 - last + 255) % 255; if (d > 127) d -= 255;
                     if (d > 0) up += d; if (d < 0) down += d; if (d > 2 || d < -16) odd++ }
                   last = $2; have = 1; n++ }
       END { printf "%d %d %d %d\n", up, down, n, odd }' "$1"
}

capture raster
read -r up down known odd <<< "$(steps_down_the_picture "$WORK/raster.phases")"
echo "raster: $known rows read, $up steps from top to bottom, seam $down"
[ "$known" -ge 150 ] || fail "only $known rows of the raster capture could be read"
[ "$odd" = 0 ] || fail "rows jump by other than a step or the seam: $(tr '\n' ' ' < "$WORK/raster.phases")"
[ "$up" -ge 10 ] && [ "$up" -le 15 ] || fail "the bottom rows are $up steps ahead of the top, not about 12"
echo "raster: PASS"

capture frame
read -r up down known odd <<< "$(steps_down_the_picture "$WORK/frame.phases")"
echo "frame: $known rows read, steps $up up, $down down"
[ "$known" -ge 150 ] || fail "only $known rows of the frame capture could be read"
[ "$up" = 0 ] && [ "$down" = 0 ] || fail "the frame scan-out shows more than one phase"
echo "frame: PASS"

tm kill-server 2>/dev/null
rm -f "$WORK/rc"
run_in_terminal 100 30 "env WHIRL_SCANOUT=sideways DISPLAY=$DISPLAY '$PROGRAM' 2> '$WORK/err'"
wait_for 10 ended || fail "a bad WHIRL_SCANOUT did not end the program"
[ "$(exit_code)" = 2 ] || fail "exit code $(exit_code) for a bad WHIRL_SCANOUT, not 2"
grep -q "WHIRL_SCANOUT=sideways is not a scan-out (use raster or frame)" "$WORK/err" || fail "message: $(cat "$WORK/err")"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after a bad WHIRL_SCANOUT"
echo "bad value: PASS"
