#!/bin/bash
# WHIRL1 in a native Wayland window under weston's headless compositor at
# scale 2, with no X display: the picture is at 4:3, every picture pixel a
# block of device pixels of one colour with no colour the palette lacks
# (WHIRL_SCANOUT=frame), and the raster scan-out shows the beam's steps;
# WHIRL_STATS gives the compositor's presentation times; a key from the
# terminal (the headless compositor has no keyboard) ends it with 0; with no
# input either, a line says how it ends, and SIGTERM ends it with 143; the
# compositor's end gives 1 and a message; the terminal's modes are as before
# every time.
set -u
PROGRAM=$1
ROW_PHASES=$2
PICTURE_BLOCKS=$3
. "$(dirname "$0")/lib.sh"
need weston weston-screenshooter weston-debug tmux convert
start_weston

RUN="env -u DISPLAY -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XDG_RUNTIME_DIR=$WESTON_RUNTIME WAYLAND_DISPLAY=$WESTON_SOCKET"

# The window titled WHIRL1 as the compositor places it: "x y width height"
# in device pixels (its units times the scale, 2), or nothing.
window_rect() {
  RECT=$(on_weston weston-debug scene-graph 2>/dev/null |
    awk '/top-level window .WHIRL1. of whirl1/ { found = 1; next }
         found && /position:/ { gsub(/[(),>-]/, " "); print 2 * $2, 2 * $3, 2 * ($4 - $2), 2 * ($5 - $3); exit }')
  [ -n "$RECT" ]
}

# shoot NAME: the whole output, then the window's part of it as NAME.png.
shoot() {
  rm -f "$WORK"/shots/*.png
  mkdir -p "$WORK/shots"
  (cd "$WORK/shots" && on_weston weston-screenshooter) || fail "no capture of the output"
  read -r x y w h <<< "$RECT"
  convert "$WORK"/shots/*.png -alpha off -crop "${w}x${h}+${x}+${y}" +repage "$WORK/$1.png" || fail "no crop of the window"
}

# run_window SETTINGS...: WHIRL1 started from the terminal with SETTINGS,
# its process id in $WORK/pid and its standard error in $WORK/err, and its
# window found and showing the rings.
run_window() {
  rerun_in_terminal "sh -c 'echo \$\$ > \"$WORK/pid\"; exec $RUN $* \"$PROGRAM\" ${RUN_INPUT:-} 2> \"$WORK/err\"'"
  wait_for 15 window_rect || fail "$*: no window titled WHIRL1 appeared: $(cat "$WORK/err" 2>/dev/null)" \
    "(the program: $(ps -o stat=,wchan= -p "$(cat "$WORK/pid" 2>/dev/null)" 2>/dev/null || echo not running)," \
    "exit code $(exit_code))"
  sleep 1
}

run_window WHIRL_SCANOUT=frame WHIRL_STATS=1
read -r x y w h <<< "$RECT"
echo "window at $x,$y, $w x $h device pixels"
[ $(( w * 3 )) -eq $(( h * 4 )) ] || fail "the window is $w x $h, not 4:3"
[ "$w" -ge 1280 ] || fail "the window is $w pixels wide: not at the output's scale"
# readable NAME: a capture as NAME.png whose rows show the rings' phases (a
# loaded machine may take a moment to show the first frame).
readable() {
  shoot "$1"
  "$ROW_PHASES" "$WORK/$1.png" > "$WORK/$1.phases" && [ "$(grep -vc ' -$' "$WORK/$1.phases")" -ge 150 ]
}
wait_for 5 readable frame || fail "no capture shows the rings: $(grep -vc ' -$' "$WORK/frame.phases") rows read"
read -r off total colours < <("$PICTURE_BLOCKS" "$WORK/frame.png" |
  awk '/^off/ { o = $2; t = $4 } /^colours/ { c = $2 } END { print o, t, c }')
echo "frame: $off of $total device pixels off their block's colour, $colours colours"
[ $(( off * 100 )) -le "$total" ] || fail "$off of $total device pixels are not their picture pixel's colour"
[ "$colours" -ge 16 ] && [ "$colours" -le 256 ] || fail "$colours colours in the picture, for a palette of 256"
check_phases frame "$WORK/frame.phases"

# A key from the terminal: the end, with 0, and the compositor's timing.
tm send-keys a
ended_with 0 "a key"
grep -q "Wayland window, buffer scale 2, presentation feedback" "$WORK/err" || fail "stats: $(cat "$WORK/err")"
shown=$(sed -n 's/.* frames reached the screen, \([0-9.]*\) ms apart.*refresh \([0-9.]*\) ms.*/\1 \2/p' "$WORK/err")
read -r apart refresh <<< "$shown"
echo "presented: $apart ms apart, refresh $refresh ms"
awk -v a="${apart:-0}" -v r="${refresh:-0}" 'BEGIN { exit !(a >= 15 && a <= 35 && r > 16.5 && r < 16.8) }' ||
  fail "presentation times: $(cat "$WORK/err")"
echo "key: PASS"

run_window WHIRL_SCANOUT=raster
wait_for 5 readable raster || fail "no raster capture shows the rings"
check_phases raster "$WORK/raster.phases"
tm send-keys a
ended_with 0 "raster"

# As a desktop launcher starts it, with /dev/null for input: no keyboard and
# no input, so one line says how it ends; SIGTERM ends it with 143.
RUN_INPUT="< /dev/null" run_window WHIRL_SCANOUT=frame
[ "$(cat "$WORK/err")" = "whirl: the Wayland compositor gives no keyboard: close the window to end" ] ||
  fail "no keys: $(cat "$WORK/err")"
kill -TERM "$(cat "$WORK/pid")"
ended_with 143 "SIGTERM"
echo "no keys, SIGTERM: PASS"

# WHIRL_FULLSCREEN: the window takes the whole output, the picture at 4:3
# in it, letterboxed in black.
run_window WHIRL_FULLSCREEN=1
full() { window_rect && [ "$RECT" = "0 0 2048 1280" ]; }
wait_for 10 full || fail "full screen: the window is at $RECT, not the output's 0 0 2048 1280"
sleep 0.5
shoot full
bar=$(convert "$WORK/full.png" -crop 170x1280+0+0 -format '%k,%[max]' info:)
[ "$bar" = "1,0" ] || fail "full screen: the bar left of the picture is not black ($bar)"
tm send-keys a
ended_with 0 "full screen"
echo "full screen: PASS"

# The compositor goes away: one line saying so, exit code 1.
run_window WHIRL_SCANOUT=frame
kill "$WESTON_PID"
WESTON_PID=
ended_with 1 "the compositor's end"
[ "$(cat "$WORK/err")" = "whirl: lost the connection to the Wayland compositor" ] ||
  fail "the compositor's end: $(cat "$WORK/err")"
echo "compositor gone: PASS"
