#!/usr/bin/env bash
# How long a key takes to end WHIRL1B while it waits for the pace: speed
# 100,000,000, so each step is modelled at over a second and the key nearly
# always comes during a wait. Headless and on the terminal display in tmux,
# and in a window under Xvfb. Run after building: bench/pace_exit.sh [build-dir]
set -u
BUILD=${1:-build}
PROGRAM=$(cd "$BUILD" && pwd)/whirl1b
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xdotool tmux
start_xvfb

# key_to_exit MODE: starts WHIRL1B, answers the prompt, waits into a pace wait,
# presses a key and prints the milliseconds until the pane's shell sees the end.
key_to_exit() {
  local mode=$1
  rm -f "$WORK/rc" "$WORK/ended"
  run_in_terminal 80 24 "env WHIRL_DISPLAY=$mode DISPLAY=$DISPLAY $PROGRAM; date +%s%N > $WORK/ended"
  sleep 0.5
  tm send-keys 100000000 Enter
  sleep 2.5
  local t0
  if [ "$mode" = window ]; then
    local win; win=$(xdotool search --name '^WHIRL1B$' | head -1)
    xdotool windowfocus --sync "$win" 2>/dev/null
    t0=$(date +%s%N); xdotool key a
  else
    t0=$(date +%s%N); tm send-keys a
  fi
  wait_for 10 test -s "$WORK/ended"
  local t1; t1=$(cat "$WORK/ended")
  tm kill-server 2>/dev/null
  echo "$mode: key to exit during a pace wait $(( (t1 - t0) / 1000000 )) ms (an upper bound: it includes starting the key's sender and date)"
}

for mode in headless terminal window; do key_to_exit $mode; done
