#!/usr/bin/env bash
# Main-loop passes per second of WHIRL1, headless and in a window under Xvfb,
# and how long a key takes to end it. Run after building: bench/main_loop.sh [build-dir] [seconds]
set -u
BUILD=${1:-build}
SECONDS_EACH=${2:-5}
PROGRAM=$(cd "$BUILD" && pwd)/whirl1
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xdotool tmux
start_xvfb

# run_for MODE: runs WHIRL1 in a terminal for SECONDS_EACH, then ends it with a key.
run_for() {
  local mode=$1
  rm -f "$WORK/rc" "$WORK/stats" "$WORK/ended"
  # The pane's shell notes the moment the program has ended.
  run_in_terminal 80 24 "env WHIRL_STATS=1 WHIRL_PACE=unlimited WHIRL_DISPLAY=$mode DISPLAY=$DISPLAY $PROGRAM 2>$WORK/stats; date +%s%N > $WORK/ended"
  sleep "$SECONDS_EACH"
  local t0
  if [ "$mode" = window ]; then
    local win; win=$(xdotool search --name '^WHIRL1$' | head -1)
    xdotool windowfocus --sync "$win" 2>/dev/null
    # Timed from when the key is with the X server: xdotool's own start-up
    # takes tens of milliseconds.
    xdotool keydown a; t0=$(date +%s%N); xdotool keyup a
  else
    t0=$(date +%s%N); tm send-keys a
  fi
  wait_for 10 test -s "$WORK/ended"
  local t1; t1=$(cat "$WORK/ended")
  tm kill-server 2>/dev/null
  local rate; rate=$(sed -n 's/.*(\([0-9]*\) per second).*/\1/p' "$WORK/stats")
  echo "$mode: $rate passes per second; key to exit $(( (t1 - t0) / 1000000 )) ms "
  eval "RATE_$mode=$rate"
}

run_for headless
run_for window
echo "window / headless: $(( RATE_window * 100 / RATE_headless )) %"
