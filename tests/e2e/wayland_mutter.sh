#!/bin/bash
# WHIRL1's Wayland window under GNOME's compositor, headless (mutter draws no
# decorations for a client): the protocol log shows libdecor's title bar
# drawn, a sub-surface of the window as wide as the picture with its buffer
# committed, the window's geometry taking it in above the picture, and the
# name as the title. A key from the terminal (mutter headless has no
# keyboard) ends it with 0, the terminal's modes as before.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need mutter dbus-run-session tmux weston-info
MUTTER_RUNTIME="$WORK/runtime"
MUTTER_SOCKET="whirl-e2e-$$"
mkdir -m 700 "$MUTTER_RUNTIME"
# Its own session bus, and mutter's own process id to end it by.
XDG_RUNTIME_DIR="$MUTTER_RUNTIME" dbus-run-session -- sh -c 'echo $$ > "$1"; exec mutter --headless --wayland --no-x11 \
  --wayland-display="$2" --virtual-monitor 1280x800' sh "$WORK/mutter.pid" "$MUTTER_SOCKET" > "$WORK/mutter.log" 2>&1 &
trap '[ -s "$WORK/mutter.pid" ] && kill "$(cat "$WORK/mutter.pid")" 2>/dev/null; cleanup' EXIT
wait_for 15 test -S "$MUTTER_RUNTIME/$MUTTER_SOCKET" || {
  echo "SKIP: mutter does not start: $(tail -3 "$WORK/mutter.log")"
  exit 77
}
wait_for 10 answers env XDG_RUNTIME_DIR="$MUTTER_RUNTIME" WAYLAND_DISPLAY="$MUTTER_SOCKET" ||
  fail "mutter does not answer: $(tail -3 "$WORK/mutter.log")"

rerun_in_terminal "env -u DISPLAY -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XDG_RUNTIME_DIR=$MUTTER_RUNTIME \
  WAYLAND_DISPLAY=$MUTTER_SOCKET WAYLAND_DEBUG=1 WHIRL_STATS=1 '$PROGRAM' 2> '$WORK/log'"
# The bar: a buffer as wide as the picture's and 16-48 pixels high, attached
# to a sub-surface of the window and committed, then the window committed
# (which applies it); the window's geometry starting that far above the
# picture. Prints "width height" once seen.
bar_drawn() {
  BAR=$(awk '
    match($0, /get_subsurface\(new id wl_subsurface@[0-9]+, wl_surface@[0-9]+, wl_surface@[0-9]+\)/) {
      split(substr($0, RSTART, RLENGTH), f, /[@,)]/); child[f[4]] = 1; parent = f[6] }
    match($0, /create_buffer\(new id wl_buffer@[0-9]+, 0, [0-9]+, [0-9]+,/) {
      split(substr($0, RSTART, RLENGTH), f, /[@, ]+/); bw[f[4]] = f[6]; bh[f[4]] = f[7] }
    match($0, /-> wl_surface@[0-9]+\.attach\(wl_buffer@[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), f, /[@.(]/); s = f[2]; b = f[5]
      if (s in child && bh[b] >= 16 && bh[b] <= 48) { pending[s] = bw[b] " " bh[b] } }
    match($0, /-> wl_surface@[0-9]+\.commit\(\)/) {
      split(substr($0, RSTART, RLENGTH), f, /[@.]/); s = f[2]
      if (s in pending) { committed = pending[s]; delete pending[s] }
      else if (s == parent && committed != "") applied = committed }
    match($0, /set_window_geometry\(0, -[0-9]+, [0-9]+, [0-9]+\)/) {
      split(substr($0, RSTART, RLENGTH), f, /[(, )]+/); above = -f[3]; gw = f[4] }
    END { split(applied, a, " "); if (applied != "" && a[1] == gw && a[2] == above) print applied }' "$WORK/log" 2> /dev/null)
  [ -n "$BAR" ]
}
wait_for 15 bar_drawn || fail "no title bar drawn in the protocol log: $(grep -c . "$WORK/log") lines, $(grep -m3 'get_subsurface\|set_window_geometry' "$WORK/log")"
read -r bar_w bar_h <<< "$BAR"
echo "title bar drawn: $bar_w x $bar_h"
grep -q 'xdg_toplevel@[0-9]*\.set_title("WHIRL1")' "$WORK/log" || fail "the title is not WHIRL1"
grep -q "zxdg_decoration_manager" "$WORK/log" && fail "mutter offers xdg-decoration: this test expects it not to"
tm send-keys a
ended_with 0 "a key"
grep -q "^whirl: .*Wayland window, .*libdecor's decorations" "$WORK/log" || fail "stats: $(grep '^whirl' "$WORK/log")"
echo "decorations under mutter: PASS"
