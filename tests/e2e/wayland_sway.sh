#!/bin/bash
# WHIRL1's Wayland window under two headless wlroots compositors that offer
# xdg-decoration. The window asks for server-side decorations. sway grants
# them, and the window draws none of its own (no sub-surfaces), only its
# picture, which a capture shows. cage leaves them to the client, and the
# window, not yet shown, takes libdecor's instead: its sub-surfaces drawn.
# Both refuse to run as root: run by root, they and the program run as
# nobody, from a folder of theirs.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need convert weston-info
AS=()
if [ "$(id -u)" = 0 ]; then
  id nobody > /dev/null 2>&1 || { echo "SKIP: no user nobody to run the compositors as"; exit 77; }
  chmod 711 "$WORK"
  AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
trap '[ -n "${COMPOSITOR_PID:-}" ] && kill "$COMPOSITOR_PID" 2>/dev/null; [ -n "${RUN_PID:-}" ] && kill "$RUN_PID" 2>/dev/null; cleanup' EXIT
ran=0

# start NAME COMMAND...: the compositor in a home and runtime folder of its
# own; sets HOME_DIR, RUN_AS, COMPOSITOR_PID and SOCKET, or returns 1 when
# it does not start.
start() {
  local name=$1
  shift
  HOME_DIR="$WORK/$name"
  mkdir -p "$HOME_DIR/runtime"
  chmod 700 "$HOME_DIR/runtime"
  cp "$PROGRAM" "$HOME_DIR/whirl1"
  : > "$HOME_DIR/config"
  [ "$(id -u)" = 0 ] && chown -R nobody: "$HOME_DIR"
  RUN_AS=("${AS[@]}" env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" XDG_RUNTIME_DIR="$HOME_DIR/runtime")
  "${RUN_AS[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "$@" > "$WORK/$name.log" 2>&1 &
  COMPOSITOR_PID=$!
  socket() { SOCKET=$(cd "$HOME_DIR/runtime" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -1); [ -n "$SOCKET" ]; }
  wait_for 15 socket || { echo "SKIP: $name does not start: $(tail -3 "$WORK/$name.log")"; return 1; }
  wait_for 10 answers "${RUN_AS[@]}" WAYLAND_DISPLAY="$SOCKET" || fail "$name does not answer: $(tail -3 "$WORK/$name.log")"
}

# run: WHIRL1 on it, its protocol log in $WORK/log, until it has drawn 10
# frames; it asked for server-side decorations.
run() {
  "${RUN_AS[@]}" WAYLAND_DISPLAY="$SOCKET" WAYLAND_DEBUG=1 "$HOME_DIR/whirl1" < /dev/null > /dev/null 2> "$WORK/log" &
  RUN_PID=$!
  drawn() { [ "$(grep -c 'wl_surface@3\.attach(wl_buffer' "$WORK/log")" -ge 10 ]; }
  wait_for 15 drawn || fail "the window drew no frames: $(grep -v '^\[' "$WORK/log" | head -3)"
  grep -q -- '-> zxdg_toplevel_decoration_v1@[0-9]*\.set_mode(2)' "$WORK/log" || fail "server-side decorations were not asked for"
}
# end NAME: the compositor and the program ended, SIGTERM giving 143.
end() {
  kill -TERM "$RUN_PID"
  wait "$RUN_PID"
  local rc=$?
  RUN_PID=
  [ "$rc" = 143 ] || fail "$1, SIGTERM: exit code $rc"
  kill "$COMPOSITOR_PID"
  { wait "$COMPOSITOR_PID"; } 2> /dev/null  # cage aborts on its way out
  COMPOSITOR_PID=
  ran=$(( ran + 1 ))
}

if command -v sway > /dev/null && start sway sway -c "$WORK/sway/config"; then
  run
  grep -q '^\[[0-9. ]*\] zxdg_toplevel_decoration_v1@[0-9]*\.configure(2)' "$WORK/log" ||
    fail "sway did not grant server-side decorations: $(grep 'zxdg_toplevel_decoration' "$WORK/log")"
  grep -q "get_subsurface" "$WORK/log" && fail "the window made decorations of its own under sway"
  echo "sway: server-side decorations asked for and granted, none of the window's own: PASS"
  (cd "$HOME_DIR" && "${RUN_AS[@]}" WAYLAND_DISPLAY="$SOCKET" grim "$HOME_DIR/shot.png") || fail "no capture"
  colours=$(convert "$HOME_DIR/shot.png" -unique-colors -format '%w' info:)
  [ "$colours" -gt 16 ] || fail "the capture shows $colours colours, not the picture"
  echo "sway capture: $colours colours: PASS"
  end sway
fi

# cage answers client-side (it decorates only with -d); it needs Xwayland.
if command -v cage > /dev/null && start cage cage -- sleep 600; then
  run
  grep -q '^\[[0-9. ]*\] zxdg_toplevel_decoration_v1@[0-9]*\.configure(1)' "$WORK/log" ||
    fail "cage did not leave the decorations to the window: $(grep 'zxdg_toplevel_decoration' "$WORK/log")"
  # A sub-surface of the window's with a buffer attached: libdecor's bar.
  bars=$(awk '/get_subsurface\(new id wl_subsurface@[0-9]+, wl_surface@[0-9]+, wl_surface@3\)/ {
                split($0, f, /wl_surface@/); sub(/,.*/, "", f[2]); child["wl_surface@" f[2] ".attach(wl_buffer"] = 1 }
              { for (c in child) if (index($0, "-> " c)) n++ }
              END { print n + 0 }' "$WORK/log")
  [ "$bars" -ge 1 ] || fail "cage: no decorations drawn: $(grep -m3 'get_subsurface\|protocol error' "$WORK/log")"
  grep -q "wl_display@1\.error" "$WORK/log" && fail "cage: $(grep -m1 "wl_display@1\.error" "$WORK/log")"
  echo "cage: client-side decorations left to the window, libdecor's drawn ($bars buffers): PASS"
  end cage
fi
[ "$ran" -gt 0 ] || { echo "SKIP: neither sway nor cage starts"; exit 77; }
