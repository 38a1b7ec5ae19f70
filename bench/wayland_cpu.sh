#!/usr/bin/env bash
# The window's processor cost at the period pace: WHIRL1's native Wayland
# window under a headless weston at scale 2 (with libdecor's title bar, and
# without, libdecor given no plugin) beside its X11 window under Xvfb, in the
# same run. For each: the program's CPU (every thread, in % of one
# core), its display server's, the frames shown a second, and the window's
# size in device pixels. Run after building: bench/wayland_cpu.sh [build-dir] [seconds] [runs]
set -u
BUILD=${1:-build}
SECONDS_EACH=${2:-5}
RUNS=${3:-3}
PROGRAM=$(cd "$BUILD" && pwd)/whirl1
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xdotool tmux weston
start_xvfb
start_weston

process_cpu() { local f; read -r -a f < /proc/"$1"/stat; echo $(( f[13] + f[14] )); }
TICK=$(getconf CLK_TCK)

mkdir "$WORK/no-plugins"

# run_once wayland|bare|x11: WHIRL1 in a window of that kind, started from a
# terminal; prints "program-% server-% frames-a-second".
run_once() {
  local server env
  if [ "$1" = wayland ] || [ "$1" = bare ]; then
    server=$WESTON_PID
    env="env -u DISPLAY -u WHIRL_DISPLAY -u LIBDECOR_PLUGIN_DIR XDG_RUNTIME_DIR=$WESTON_RUNTIME WAYLAND_DISPLAY=$WESTON_SOCKET"
    [ "$1" = bare ] && env="$env LIBDECOR_PLUGIN_DIR=$WORK/no-plugins"
  else
    server=$XVFB_PID
    env="env -u WAYLAND_DISPLAY -u WHIRL_DISPLAY DISPLAY=$DISPLAY"
  fi
  rm -f "$WORK/pid" "$WORK/stats"
  rerun_in_terminal "sh -c 'echo \$\$ > \"$WORK/pid\"; exec $env WHIRL_STATS=1 \"$PROGRAM\" 2> \"$WORK/stats\"'"
  wait_for 10 test -s "$WORK/pid" || fail "$1: no program"
  sleep 0.5
  ended && fail "$1: the program ended at once: $(cat "$WORK/stats")"
  local pid; pid=$(cat "$WORK/pid")
  sleep 2
  local p0 s0 p1 s1
  p0=$(process_cpu "$pid"); s0=$(process_cpu "$server")
  sleep "$SECONDS_EACH"
  p1=$(process_cpu "$pid"); s1=$(process_cpu "$server")
  tm send-keys a
  wait_for 10 ended || fail "$1: a key did not end the program"
  local frames
  frames=$(sed -n 's/^whirl: \([0-9]*\) frames presented.*/\1/p' "$WORK/stats")
  local passes_s
  passes_s=$(sed -n 's/.*main-loop passes in \([0-9.]*\) s.*/\1/p' "$WORK/stats")
  awk -v p=$(( p1 - p0 )) -v s=$(( s1 - s0 )) -v t="$TICK" -v d="$SECONDS_EACH" -v f="${frames:-0}" -v w="${passes_s:-1}" \
    'BEGIN { printf "%.1f %.1f %.0f\n", 100 * p / t / d, 100 * s / t / d, f / w }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for kind in wayland bare x11; do
  : > "$WORK/$kind.program"; : > "$WORK/$kind.server"; : > "$WORK/$kind.fps"
  for _ in $(seq "$RUNS"); do
    read -r p s f <<< "$(run_once $kind)"
    echo "$p" >> "$WORK/$kind.program"; echo "$s" >> "$WORK/$kind.server"; echo "$f" >> "$WORK/$kind.fps"
  done
done
echo "window CPU at the period pace, median of $RUNS runs of $SECONDS_EACH s (% of one core):"
printf '  %-28s program %5s%%  server %5s%%  %s frames/s, 1280 x 960 device pixels\n' \
  "Wayland, weston headless x2" "$(median < "$WORK/wayland.program")" "$(median < "$WORK/wayland.server")" "$(median < "$WORK/wayland.fps")"
printf '  %-28s program %5s%%  server %5s%%  %s frames/s, the same, no decorations\n' \
  "Wayland, undecorated" "$(median < "$WORK/bare.program")" "$(median < "$WORK/bare.server")" "$(median < "$WORK/bare.fps")"
printf '  %-28s program %5s%%  server %5s%%  %s frames/s, 960 x 720 pixels (the floor)\n' \
  "X11, Xvfb" "$(median < "$WORK/x11.program")" "$(median < "$WORK/x11.server")" "$(median < "$WORK/x11.fps")"
