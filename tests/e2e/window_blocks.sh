#!/bin/bash
# The X11 window's picture under Xvfb, in the frame scan-out (one DAC state a
# frame): at the first size (960 x 720 on this screen), at an odd size and
# full screen, every picture pixel is a block of whole device pixels of one
# colour, and no more colours show than the palette has.
set -u
PROGRAM=$1
PICTURE_BLOCKS=$2
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool tmux import convert
start_xvfb

# window_size: the window's size as WIDTHxHEIGHT.
window_size() { xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p'; }

# check_blocks WHAT SIZE: the window is SIZE and its picture, the largest 4:3
# rectangle centred in it, is whole blocks in at most 256 colours.
check_blocks() {
  local what=$1 size=$2
  wait_for 10 test "$(window_size)" = "$size" || fail "$what: the window is $(window_size), not $size"
  local w=${size%x*} h=${size#*x} pw ph
  if [ $(( w * 3 )) -gt $(( h * 4 )) ]; then ph=$h; pw=$(( (h * 8 + 3) / 6 )); else pw=$w; ph=$(( (w * 6 + 4) / 8 )); fi
  # A frame or two at the new size first.
  sleep 0.5
  import -window "$WINDOW" "$WORK/window.png" || fail "$what: no capture"
  convert "$WORK/window.png" -crop "${pw}x${ph}+$(( (w - pw) / 2 ))+$(( (h - ph) / 2 ))" +repage "$WORK/picture.png" ||
    fail "$what: no crop"
  local off total colours
  read -r off total colours < <("$PICTURE_BLOCKS" "$WORK/picture.png" | awk '/^off/ { o = $2; t = $4 } /^colours/ { c = $2 } END { print o, t, c }')
  echo "$what: window $size, picture ${pw}x${ph}: $off of $total device pixels off their block, $colours colours"
  [ "$off" = 0 ] || fail "$what: $off device pixels are not their block's colour"
  [ "$colours" -le 256 ] && [ "$colours" -gt 50 ] || fail "$what: $colours colours in the picture"
  echo "$what: PASS"
}

run_in_terminal 100 30 "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT WHIRL_SCANOUT=frame DISPLAY=$DISPLAY '$PROGRAM'"
wait_for 15 find_window WHIRL1 || fail "no window titled WHIRL1 appeared"
wait_for 15 colourful || fail "the rings are not in colour ($colours colours)"
check_blocks "first size" 960x720
xdotool windowsize "$WINDOW" 801 557
check_blocks "odd size" 801x557
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key a
ended_with 0 "a key"

rerun_in_terminal "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT WHIRL_SCANOUT=frame WHIRL_FULLSCREEN=1 DISPLAY=$DISPLAY '$PROGRAM'"
wait_for 15 find_window WHIRL1 || fail "full screen: no window titled WHIRL1 appeared"
wait_for 15 colourful || fail "full screen: the rings are not in colour ($colours colours)"
check_blocks "full screen" 1280x1024
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key a
ended_with 0 "full screen: a key"
