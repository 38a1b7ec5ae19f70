#!/usr/bin/env bash
# The X11 window's processor cost beside its floor, in the same run: WHIRL1
# at the period pace in its window at 960 x 720 under Xvfb, and the least
# program showing the same animation there (bench/x11_floor.c: an XShm
# window, the colour table, a 3x nearest upscale, 60 frames a second). For
# each, over SECONDS after a warm-up: its own CPU (every thread) and the X
# server's, in % of one core; runs interleaved, the medians of RUNS, and
# the program's figures as multiples of the floor's: the medians' ratio, and
# the median and range of each run's ratio to the floor run before it.
# BEFORE names a second build whose program is measured in the same runs
# (the build before a change). WHIRL_BENCH_CPUS="X P,Q" pins the X server to
# CPU X and each program measured, the floor too, to CPUs P and Q: the
# processor a thread wakes on changes its cost on a virtual machine.
# Run after building:
#   bench/window_cost.sh [build-dir] [seconds] [runs] [BEFORE build-dir]
set -u
BUILD=$(cd "${1:-build}" && pwd)
SECONDS_EACH=${2:-10}
RUNS=${3:-3}
BEFORE=${4:+$(cd "$4" && pwd)}
FLOOR=$BUILD/bench/x11_floor
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xdotool tmux
[ -x "$FLOOR" ] || fail "no $FLOOR: build with the benchmarks"
start_xvfb
PIN=""
if [ -n "${WHIRL_BENCH_CPUS:-}" ]; then
  read -r xcpu pcpus <<< "$WHIRL_BENCH_CPUS"
  taskset -p -c "$xcpu" "$XVFB_PID" > /dev/null || fail "cannot pin the X server to CPU $xcpu"
  PIN="taskset -c $pcpus"
fi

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
  $PIN "$FLOOR" > /dev/null 2>&1 &
  local pid=$!
  sleep 2
  measure "$pid"
  kill "$pid"; wait "$pid" 2>/dev/null
}

# program_run BUILD-DIR
program_run() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc" "$WORK/pid"
  run_in_terminal 80 24 "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u WAYLAND_DISPLAY -u WHIRL_SCREENSHOT WHIRL_DISPLAY=window DISPLAY=$DISPLAY $PIN \"$1/whirl1\"'"
  wait_for 10 test -s "$WORK/pid" || fail "no program"
  wait_for 15 find_window WHIRL1 || fail "no window titled WHIRL1 appeared"
  local size; size=$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/.*Geometry: //p')
  [ "$size" = 960x720 ] || fail "the window is $size, not 960x720"
  sleep 2
  measure "$(cat "$WORK/pid")"
  tm send-keys a
  wait_for 10 ended || fail "a key did not end the program"
}

: > "$WORK/floor"; : > "$WORK/program"; : > "$WORK/before"
# With BEFORE, the two builds take turns to come first after the floor.
for run in $(seq "$RUNS"); do
  floor_run >> "$WORK/floor"
  if [ -n "$BEFORE" ] && [ $(( run % 2 )) = 0 ]; then
    program_run "$BEFORE" >> "$WORK/before"
    program_run "$BUILD" >> "$WORK/program"
  else
    program_run "$BUILD" >> "$WORK/program"
    [ -n "$BEFORE" ] && program_run "$BEFORE" >> "$WORK/before"
  fi
done
# median FILE COLUMN-EXPRESSION
median() { awk "{ print $2 }" "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# ratios FILE: each run's ratio to its floor run, program alone and with the
# server: "median min max median min max".
ratios() {
  paste "$WORK/floor" "$1" | awk '{ print $3 / $1, ($3 + $4) / ($1 + $2) }' > "$WORK/ratios"
  local column
  for column in '$1' '$2'; do
    awk "{ print $column }" "$WORK/ratios" | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f ", v[int((NR + 1) / 2)], v[1], v[NR] }'
  done
}
fp=$(median "$WORK/floor" '$1'); fs=$(median "$WORK/floor" '$1 + $2')
echo "X11 window at 960 x 720 under Xvfb, WHIRL1 at the period pace; median of $RUNS interleaved runs of $SECONDS_EACH s (% of one core)${PIN:+, pinned ($WHIRL_BENCH_CPUS)}:"
# report NAME FILE
report() {
  local pp ps; pp=$(median "$2" '$1'); ps=$(median "$2" '$1 + $2')
  read -r a a0 a1 s s0 s1 <<< "$(ratios "$2")"
  awk -v n="$1" -v pp="$pp" -v fp="$fp" -v ps="$ps" -v fs="$fs" -v a="$a" -v a0="$a0" -v a1="$a1" -v s="$s" -v s0="$s0" -v s1="$s1" 'BEGIN {
    printf "  %-8s alone      %6.2f %%   floor %6.2f %%   %.2fx; each run %.2fx (%.2f-%.2f) (goal: at most 1.25x)\n", n, pp, fp, pp / fp, a, a0, a1
    printf "  %-8s + Xvfb     %6.2f %%   floor %6.2f %%   %.2fx; each run %.2fx (%.2f-%.2f) (goal: at most 1.1x)\n", n, ps, fs, ps / fs, s, s0, s1 }'
}
report program "$WORK/program"
[ -n "$BEFORE" ] && report before "$WORK/before"
echo "each run (process server):"
if [ -n "$BEFORE" ]; then
  paste "$WORK/floor" "$WORK/program" "$WORK/before" | sed 's/^/  floor, program, before: /'
else
  paste "$WORK/floor" "$WORK/program" | sed 's/^/  floor, program: /'
fi
