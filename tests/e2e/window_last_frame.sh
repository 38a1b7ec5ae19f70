#!/bin/bash
# At a key the window's last frame shows the state of that moment, whole:
# the state the screenshot (WHIRL_SCREENSHOT) has. The last frame on screen,
# read row by row, shows one rotation phase in every row, at most one
# display frame (17 steps at the period pace) behind the screenshot's, in
# each of three runs: in the X11 window under Xvfb in both scan-outs, and in
# the Wayland window under weston, whose X11 back-end's output window in
# that Xvfb is captured frame by frame.
set -u
PROGRAM=$1
ROW_PHASES=$2
PLAIN_WINDOW=$3
LAST_FRAMES=$4
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool tmux import convert xwininfo weston weston-debug
start_xvfb

# check_last WHAT CAPTURE: the capture of the picture shows one phase in
# every row it can read (150 at least), at most 17 steps behind the
# screenshot's.
check_last() {
  "$ROW_PHASES" "$2" > "$WORK/last.phases" || fail "$1: the last frame could not be read"
  "$ROW_PHASES" "$WORK/shot.png" > "$WORK/shot.phases" || fail "$1: no screenshot"
  local rows phases last shot behind
  rows=$(grep -vc ' -$' "$WORK/last.phases")
  phases=$(awk '$2 != "-" { print $2 }' "$WORK/last.phases" | sort -u | wc -l)
  last=$(awk '$2 != "-" { print $2; exit }' "$WORK/last.phases")
  shot=$(awk '$2 != "-" { print $2; exit }' "$WORK/shot.phases")
  [ "$rows" -ge 150 ] || fail "$1: only $rows rows of the last frame could be read"
  [ "$phases" = 1 ] || fail "$1: the last frame shows $phases phases, not one state whole"
  behind=$(( (shot - last + 255) % 255 ))
  echo "$1: the last frame is $behind steps behind the screenshot"
  [ "$behind" -le 17 ] || fail "$1: the last frame is $behind steps behind the screenshot"
}

# The X11 window: under it a window with no background, which keeps the
# window's last frame on the screen once it has gone.
"$PLAIN_WINDOW" 1280 1024 keep > /dev/null 2>&1 &
KEEP_PID=$!
for scanout in raster frame; do
  for run in 1 2 3; do
    rm -f "$WORK/shot.png"
    rerun_in_terminal "env -u WHIRL_DISPLAY WHIRL_SCREENSHOT='$WORK/shot.png' WHIRL_SCANOUT=$scanout DISPLAY=$DISPLAY '$PROGRAM'"
    wait_for 15 find_window WHIRL1 || fail "X11, $scanout: no window titled WHIRL1 appeared"
    wait_for 15 colourful || fail "X11, $scanout: the rings are not in colour ($colours colours)"
    sleep 0.$(( RANDOM % 10 ))
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool key a
    ended_with 0 "X11, $scanout, a key"
    import -window root "$WORK/root.png" || fail "X11, $scanout: no capture"
    convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$WORK/last.png"
    check_last "X11, $scanout, run $run" "$WORK/last.png"
  done
done
kill "$KEEP_PID"
echo "X11: PASS"

# The Wayland window, the key from the terminal.
WESTON_BACKEND="--backend=x11-backend.so --width=1024 --height=768" start_weston
wait_for 10 eval 'OUTPUT=$(xwininfo -root -tree | awk "/\"Weston Compositor/ { print \$1; exit }"); [ -n "$OUTPUT" ]' ||
  fail "no weston output window"
RUN="env -u DISPLAY -u WHIRL_DISPLAY XDG_RUNTIME_DIR=$WESTON_RUNTIME WAYLAND_DISPLAY=$WESTON_SOCKET"
# The window titled WHIRL1 on weston's output: "x y width height", or nothing.
window_rect() {
  RECT=$(on_weston weston-debug scene-graph 2>/dev/null |
    awk '/top-level window .WHIRL1. of whirl1/ { found = 1; next }
         found && /position:/ { gsub(/[(),>-]/, " "); print $2, $3, $4 - $2, $5 - $3; exit }')
  [ -n "$RECT" ]
}
for run in 1 2 3; do
  rm -rf "$WORK/shot.png" "$WORK/frames"
  mkdir "$WORK/frames"
  rerun_in_terminal "$RUN WHIRL_SCREENSHOT='$WORK/shot.png' '$PROGRAM' 2> '$WORK/err'"
  wait_for 15 window_rect || fail "Wayland: no window titled WHIRL1 appeared: $(cat "$WORK/err")"
  sleep 1.$(( RANDOM % 10 ))
  "$LAST_FRAMES" "$OUTPUT" "$WORK/frames" 12 > "$WORK/frames.out" &
  FRAMES_PID=$!
  sleep 0.5
  tm send-keys a
  ended_with 0 "Wayland, a key"
  sleep 0.3
  kill "$FRAMES_PID"
  wait "$FRAMES_PID" || fail "Wayland: the output was not captured"
  # The newest capture with the picture in it: the last frame on screen.
  read -r x y w h <<< "$RECT"
  found=
  for f in $(seq 1 12); do
    [ -f "$WORK/frames/$f.png" ] || break
    convert "$WORK/frames/$f.png" -crop "${w}x${h}+$x+$y" +repage "$WORK/last.png"
    [ "$("$ROW_PHASES" "$WORK/last.png" | grep -vc ' -$')" -ge 150 ] && { found=1; break; }
  done
  [ -n "$found" ] || fail "Wayland: no capture of the output shows the picture ($(cat "$WORK/frames.out"))"
  echo "Wayland, run $run: the picture last in capture $f from the end"
  check_last "Wayland, run $run ($(cat "$WORK/frames.out"))" "$WORK/last.png"
done
echo "Wayland: PASS"
