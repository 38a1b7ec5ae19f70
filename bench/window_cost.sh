#!/usr/bin/env bash
# The X11 window's processor cost beside its floor, in the same run: WHIRL1
# at the period pace in its window at 960 x 720 under Xvfb, and the least
# program showing the same animation there (bench/x11_floor.c: an XShm
# window, the colour table, a 3x nearest upscale, 60 frames a second). For
# each, over SECONDS after a warm-up: its own CPU (every thread) and the X
# server's, in % of one core; runs interleaved, the medians of RUNS, and
# the program's figures as multiples of the floor's. Run after building:
#   bench/window_cost.sh [build-dir] [seconds] [runs]
set -u
BUILD=$(cd "${1:-build}" && pwd)
SECONDS_EACH=${2:-10}
RUNS=${3:-3}
FLOOR=$BUILD/bench/x11_floor
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xdotool tmux
[ -x "$FLOOR" ] || fail "no $FLOOR: build with the benchmarks"
start_xvfb

# CPU nanoseconds of every thread of PID so far.
cpu_ns() {
  local total=0 t v
  for t in /proc/"$1"/task/*/schedstat; do read -r v _ < "$t" 2>/dev/null && total=$(( total + v )); done
  echo "$total"
}
# measure PID: "process-% server-%" over SECONDS_EACH.
measure() {
  local c0 x0 c1 x1
  c0=$(cpu_ns "$1"); x0=$(cpu_ns "$XVFB_PID")
  sleep "$SECONDS_EACH"
  c1=$(cpu_ns "$1"); x1=$(cpu_ns "$XVFB_PID")
  awk -v c=$(( c1 - c0 )) -v x=$(( x1 - x0 )) -v d="$SECONDS_EACH" 'BEGIN { printf "%.2f %.2f\n", c / 1e7 / d, x / 1e7 / d }'
}

floor_run() {
  "$FLOOR" > /dev/null 2>&1 &
  local pid=$!
  sleep 2
  measure "$pid"
  kill "$pid"; wait "$pid" 2>/dev/null
}

program_run() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc" "$WORK/pid"
  run_in_terminal 80 24 "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u WAYLAND_DISPLAY -u WHIRL_SCREENSHOT WHIRL_DISPLAY=window DISPLAY=$DISPLAY \"$BUILD/whirl1\"'"
  wait_for 10 test -s "$WORK/pid" || fail "no program"
  wait_for 15 find_window WHIRL1 || fail "no window titled WHIRL1 appeared"
  local size; size=$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/.*Geometry: //p')
  [ "$size" = 960x720 ] || fail "the window is $size, not 960x720"
  sleep 2
  measure "$(cat "$WORK/pid")"
  tm send-keys a
  wait_for 10 ended || fail "a key did not end the program"
}

: > "$WORK/floor"; : > "$WORK/program"
for _ in $(seq "$RUNS"); do
  floor_run >> "$WORK/floor"
  program_run >> "$WORK/program"
done
# median FILE COLUMN-EXPRESSION
median() { awk "{ print $2 }" "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fp=$(median "$WORK/floor" '$1'); fs=$(median "$WORK/floor" '$1 + $2')
pp=$(median "$WORK/program" '$1'); ps=$(median "$WORK/program" '$1 + $2')
echo "X11 window at 960 x 720 under Xvfb, WHIRL1 at the period pace; median of $RUNS interleaved runs of $SECONDS_EACH s (% of one core):"
awk -v pp="$pp" -v fp="$fp" -v ps="$ps" -v fs="$fs" 'BEGIN {
  printf "  program alone      %6.2f %%   floor %6.2f %%   %.2fx (goal: at most 1.25x)\n", pp, fp, pp / fp
  printf "  program + Xvfb     %6.2f %%   floor %6.2f %%   %.2fx (goal: at most 1.1x)\n", ps, fs, ps / fs }'
echo "each run (process server):"; paste "$WORK/floor" "$WORK/program" | sed 's/^/  floor, program: /'
