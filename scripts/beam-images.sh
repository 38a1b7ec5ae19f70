#!/usr/bin/env bash
# Makes docs/raster.png and docs/frame.png: WHIRL1's window under a private
# Xvfb, captured a second after it opens, with WHIRL_SCANOUT=raster and
# =frame. Run after building: scripts/beam-images.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
PROGRAM=$(cd "${1:-build}" && pwd)/whirl1
DOCS=$(pwd)/docs
. tests/e2e/lib.sh
need Xvfb xdotool tmux import
start_xvfb
find_window() { WINDOW=$(xdotool search --onlyvisible --name '^WHIRL1$' 2>/dev/null | head -1); [ -n "$WINDOW" ]; }
for scanout in raster frame; do
  tm kill-server 2>/dev/null || true
  rm -f "$WORK/rc"
  run_in_terminal 80 24 "env WHIRL_SCANOUT=$scanout DISPLAY=$DISPLAY '$PROGRAM'"
  wait_for 15 find_window || fail "no window"
  sleep 1
  import -window "$WINDOW" "$DOCS/$scanout.png"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  wait_for 10 ended || fail "the program did not end"
done
echo "wrote $DOCS/raster.png and $DOCS/frame.png"
