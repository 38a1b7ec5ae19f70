#!/bin/bash
# WHIRL1's Wayland window under weston's X11 back-end, in an Xvfb: weston
# draws no decorations, so libdecor does. A capture shows a title bar above
# the picture with the name centred in it; a drag on the bar moves the
# window; its maximise button fills the output, the picture's pixels whole
# blocks, and gives back the size it had; a drag on its corner resizes it;
# a click on its close button ends the program with 0, the terminal's modes
# as before. Full screen has no decorations; without
# libdecor's plugin the window opens undecorated, one line saying why.
set -u
PROGRAM=$1
PICTURE_BLOCKS=$2
. "$(dirname "$0")/lib.sh"
need weston weston-debug weston-info Xvfb xdotool tmux convert import
start_xvfb
# weston's own X window, 1024x768 at the X screen's top left, so that its
# output's pixels are the screen's.
WESTON_RUNTIME="$WORK/runtime"
WESTON_SOCKET="whirl-e2e-$$"
mkdir -m 700 "$WESTON_RUNTIME"
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' > "$WORK/weston.ini"
XDG_RUNTIME_DIR="$WESTON_RUNTIME" weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --debug \
  --socket="$WESTON_SOCKET" --config="$WORK/weston.ini" > "$WORK/weston.log" 2>&1 &
WESTON_PID=$!
wait_for 10 test -S "$WESTON_RUNTIME/$WESTON_SOCKET" || {
  echo "SKIP: weston's X11 back-end does not start: $(tail -3 "$WORK/weston.log")"
  exit 77
}
wait_for 10 answers on_weston || fail "weston does not answer: $(tail -3 "$WORK/weston.log")"
RUN="env -u DISPLAY -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XDG_RUNTIME_DIR=$WESTON_RUNTIME WAYLAND_DISPLAY=$WESTON_SOCKET"

# The window's picture ("x y width height") and the title bar above it, as
# weston places them: WHIRL1's top-level surface, and its sub-surface that
# ends where the picture starts.
window_rect() {
  read -r RECT BAR <<< "$(on_weston weston-debug scene-graph 2>/dev/null | awk '
    /top-level window .WHIRL1. of whirl1/ { top = 1; next }
    /sub-surface/ { sub_ = 1; next }
    /position:/ { gsub(/[(),>-]/, " ")
      if (top) { x = $2; y = $3; w = $4 - $2; h = $5 - $3; top = 0; have = 1 }
      else if (sub_ && have && $5 == y && $2 == x) bar = $3 " " ($5 - $3)
      sub_ = 0 }
    END { if (have) printf "%d,%d,%d,%d %s\n", x, y, w, h, (bar == "" ? "-" : bar) }')"
  RECT=${RECT//,/ }
  [ -n "$RECT" ]
}
decorated() { window_rect && [ "${BAR:--}" != - ]; }

# run_window SETTINGS...: WHIRL1 from the terminal, its standard error in
# $WORK/err, its window up.
run_window() {
  rerun_in_terminal "$RUN $* '$PROGRAM' 2> '$WORK/err'"
  wait_for 15 window_rect || fail "$*: no window titled WHIRL1 appeared: $(head -c 600 "$WORK/err")"
}

# The pointer, first taken out of weston's X window and back in at x y:
# weston follows the X pointer by its moves from where it came in.
point_at() {
  xdotool mousemove 1200 1000
  sleep 0.2
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousemove "$(( $1 + 1 ))" "$2"
  sleep 0.2
}

run_window WHIRL_STATS=1 WHIRL_SCANOUT=frame
wait_for 10 decorated || fail "no title bar above the window: $RECT, bar $BAR"
read -r x y w h <<< "$RECT"
read -r bar_y bar_h <<< "$BAR"
echo "picture at $x,$y, $w x $h; title bar $bar_h pixels high"
[ "$bar_h" -ge 16 ] && [ "$bar_h" -le 48 ] || fail "the title bar is $bar_h pixels high"
sleep 0.5
timeout 10 import -window root "$WORK/screen.png" || fail "no capture of the screen"
# The bar: dark, with light text at its centre, the name; the picture below
# it in colour.
convert "$WORK/screen.png" -crop "$(( w - 100 ))x${bar_h}+${x}+${bar_y}" +repage -colorspace gray \
  -threshold 60% -trim -format '%w %h %X' info: > "$WORK/text" 2> /dev/null
read -r text_w text_h text_x < "$WORK/text"
text_x=${text_x#+}
centre=$(( text_x + text_w / 2 ))
echo "title text: $text_w x $text_h pixels, centred at $centre of $w"
[ "$text_w" -ge 30 ] && [ "$text_w" -le 150 ] && [ "$text_h" -ge 6 ] && [ "$text_h" -lt "$bar_h" ] ||
  fail "no name in the title bar (light pixels $text_w x $text_h)"
[ $(( centre - w / 2 )) -ge -4 ] && [ $(( centre - w / 2 )) -le 4 ] || fail "the title is not centred: at $centre of $w"
picture=$(convert "$WORK/screen.png" -crop "${w}x${h}+${x}+${y}" +repage -unique-colors -format '%w' info:)
[ "$picture" -gt 16 ] || fail "the picture below the bar has $picture colours"
echo "title bar: PASS"

# A drag on the bar moves the window with the pointer.
point_at "$(( x + w / 3 ))" "$(( bar_y + bar_h / 2 ))"
xdotool mousedown 1
sleep 0.2
xdotool mousemove_relative 40 30
sleep 0.1
xdotool mousemove_relative 60 70
sleep 0.2
xdotool mouseup 1
moved() { window_rect && [ "$RECT" = "$(( x + 100 )) $(( y + 100 )) $w $h" ]; }
wait_for 5 moved || fail "a drag of 100,100 on the title bar left the window at $RECT, from $x $y"
echo "drag: PASS"

# The buttons at the bar's right, 32 pixels apart: close, maximise, minimise.
# button N: the pointer on the Nth from the right, clicked.
button() {
  read -r x y w h <<< "$RECT"
  read -r bar_y bar_h <<< "$BAR"
  point_at "$(( x + w - 16 - 32 * ($1 - 1) ))" "$(( bar_y + bar_h / 2 ))"
  xdotool click 1
}
# Maximised: the output below the bar, the 4:3 picture centred in it in
# whole blocks; again, the size it had.
before="$RECT"
button 2
maximised() { window_rect && [ "$RECT" = "0 $bar_h 1024 $(( 768 - bar_h ))" ]; }
wait_for 5 maximised || fail "maximised, the window is at $RECT, bar $BAR"
sleep 0.5
timeout 10 import -window root "$WORK/max.png" || fail "no capture of the screen"
picture_h=$(( 768 - bar_h ))
picture_w=$(( picture_h * 4 / 3 ))
convert "$WORK/max.png" -crop "${picture_w}x${picture_h}+$(( (1024 - picture_w) / 2 ))+${bar_h}" +repage "$WORK/picture.png"
read -r off total colours < <("$PICTURE_BLOCKS" "$WORK/picture.png" |
  awk '/^off/ { o = $2; t = $4 } /^colours/ { c = $2 } END { print o, t, c }')
echo "maximised: $off of $total device pixels off their block's colour, $colours colours"
[ $(( off * 100 )) -le "$total" ] && [ "$colours" -ge 16 ] && [ "$colours" -le 256 ] ||
  fail "maximised, the picture's blocks are not whole: $off of $total off, $colours colours"
button 2
restored() { window_rect && [ "$RECT" = "$before" ]; }
wait_for 5 restored || fail "unmaximised, the window is at $RECT, not $before"
echo "maximise: PASS"

# A drag on the bottom right corner, just outside the picture, resizes.
read -r x y w h <<< "$RECT"
point_at "$(( x + w + 3 ))" "$(( y + h + 3 ))"
xdotool mousedown 1
sleep 0.2
xdotool mousemove_relative 50 40
sleep 0.1
xdotool mousemove_relative 50 35
sleep 0.2
xdotool mouseup 1
resized() { window_rect && [ "$RECT" = "$x $y $(( w + 100 )) $(( h + 75 ))" ]; }
wait_for 5 resized || fail "a drag of 100,75 on the corner left the window at $RECT, from $x $y $w $h"
echo "resize: PASS"

# The close button ends the program as a key does.
button 1
ended_with 0 "the close button"
grep -q "Wayland window, .*libdecor's decorations" "$WORK/err" || fail "stats: $(cat "$WORK/err")"
echo "close button: PASS"

# Full screen: the whole output, with no decorations.
run_window WHIRL_FULLSCREEN=1 WAYLAND_DEBUG=1
full() { window_rect && [ "$RECT" = "0 0 1024 768" ]; }
wait_for 10 full || fail "full screen: the window is at $RECT"
grep -q "get_subsurface" "$WORK/err" && fail "full screen: decorations were made"
[ "$BAR" = - ] || fail "full screen: a bar above the window"
tm send-keys a
ended_with 0 "full screen"
echo "full screen: PASS"

# No plugin where libdecor looks: undecorated, and a line says why.
mkdir "$WORK/no-plugins"
run_window LIBDECOR_PLUGIN_DIR="$WORK/no-plugins"
sleep 0.5
window_rect
[ "$BAR" = - ] || fail "no plugin: a bar above the window"
[ "$(cat "$WORK/err")" = "whirl: the window has no decorations: no plugin of libdecor's in $WORK/no-plugins (Debian's libdecor-0-plugin-1-cairo)" ] ||
  fail "no plugin: $(cat "$WORK/err")"
tm send-keys a
ended_with 0 "no plugin"
echo "no plugin: PASS"
