#!/bin/bash
# WHIRL1's Wayland window under sway's headless back-end, which offers
# xdg-decoration: the window asks for server-side decorations, sway grants
# them, and the window draws none of its own (no sub-surfaces), only its
# picture, which a capture shows. sway refuses to run as root: run by root,
# sway and the program both run as nobody, from a folder of theirs.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need sway convert weston-info
HOME_DIR="$WORK/sway"
mkdir -p "$HOME_DIR/runtime"
chmod 700 "$HOME_DIR/runtime"
cp "$PROGRAM" "$HOME_DIR/whirl1"
: > "$HOME_DIR/config"
AS=()
if [ "$(id -u)" = 0 ]; then
  id nobody > /dev/null 2>&1 || { echo "SKIP: no user nobody to run sway as"; exit 77; }
  chmod 711 "$WORK"
  chown -R nobody: "$HOME_DIR"
  AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
AS+=(env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" XDG_RUNTIME_DIR="$HOME_DIR/runtime")
"${AS[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$HOME_DIR/config" \
  > "$WORK/sway.log" 2>&1 &
SWAY_PID=$!
trap 'kill "$SWAY_PID" 2>/dev/null; [ -n "${RUN_PID:-}" ] && kill "$RUN_PID" 2>/dev/null; cleanup' EXIT
socket() { SOCKET=$(cd "$HOME_DIR/runtime" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -1); [ -n "$SOCKET" ]; }
wait_for 15 socket || { echo "SKIP: sway does not start: $(tail -3 "$WORK/sway.log")"; exit 77; }
wait_for 10 answers "${AS[@]}" WAYLAND_DISPLAY="$SOCKET" || fail "sway does not answer: $(tail -3 "$WORK/sway.log")"

"${AS[@]}" WAYLAND_DISPLAY="$SOCKET" WAYLAND_DEBUG=1 "$HOME_DIR/whirl1" < /dev/null > /dev/null 2> "$WORK/log" &
RUN_PID=$!
drawn() { [ "$(grep -c 'wl_surface@3\.attach(wl_buffer' "$WORK/log")" -ge 10 ]; }
wait_for 15 drawn || fail "the window drew no frames: $(grep -v '^\[' "$WORK/log" | head -3)"
grep -q -- '-> zxdg_toplevel_decoration_v1@[0-9]*\.set_mode(2)' "$WORK/log" || fail "server-side decorations were not asked for"
grep -q '^\[[0-9. ]*\] zxdg_toplevel_decoration_v1@[0-9]*\.configure(2)' "$WORK/log" ||
  fail "sway did not grant server-side decorations: $(grep 'zxdg_toplevel_decoration' "$WORK/log")"
grep -q "get_subsurface" "$WORK/log" && fail "the window made decorations of its own"
echo "server-side decorations asked for and granted, none of the window's own: PASS"
if command -v grim > /dev/null; then
  (cd "$HOME_DIR" && "${AS[@]}" WAYLAND_DISPLAY="$SOCKET" grim "$HOME_DIR/shot.png") || fail "no capture"
  colours=$(convert "$HOME_DIR/shot.png" -unique-colors -format '%w' info:)
  [ "$colours" -gt 16 ] || fail "the capture shows $colours colours, not the picture"
  echo "capture: $colours colours: PASS"
fi
kill -TERM "$RUN_PID"
wait "$RUN_PID"
rc=$?
RUN_PID=
[ "$rc" = 143 ] || fail "SIGTERM: exit code $rc"
