#!/usr/bin/env bash
# WHIRL1 as it runs: main-loop passes per second headless and in a window
# under Xvfb, the time from launch to the first frame, the display's CPU cost,
# and how long a key takes to end the program, also while it waits for the
# pace and at factors no host keeps up with (FACTORS, headless), each beside
# its floor in the same run; and WHIRL1B at its largest speed, a key to its
# end at factors beside unlimited. Run after building: bench/main_loop.sh [build-dir] [seconds] [runs]
set -u
BUILD=${1:-build}
SECONDS_EACH=${2:-4}
RUNS=${3:-3}
PROGRAM=$(cd "$BUILD" && pwd)/whirl1
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xdotool tmux
start_xvfb

# Senders started ahead of time, so that a key is timed from when it is
# handed over and not from a tool's start-up: xdotool reading commands, and
# a tmux control client.
mkfifo "$WORK/xkeys" "$WORK/tkeys"
ns() { local t=${EPOCHREALTIME/./}; echo "${t}000"; }

# CPU seconds (user + system) of every thread of PID but the main one.
other_threads_cpu() {
  local pid=$1 total=0 t f
  for t in /proc/"$pid"/task/*; do
    [ "${t##*/}" = "$pid" ] && continue
    read -r -a f < "$t/stat" 2>/dev/null || continue
    total=$(( total + f[13] + f[14] ))
  done
  echo "$total"
}
process_cpu() { local f; read -r -a f < /proc/"$1"/stat; echo $(( f[13] + f[14] )); }

# run_once MODE [PACE]: launches WHIRL1 in a terminal, lets it run, ends it
# with a key. PACE is WHIRL_PACE, unlimited unless given: 0.001 makes every
# step last a modelled second, so that the key comes during a pace wait.
run_once() {
  local mode=$1 pace=${2:-unlimited}
  rm -f "$WORK/rc" "$WORK/stats" "$WORK/ended" "$WORK/launched" "$WORK/pid"
  # The pane's shell notes the moments of launch and end with its own clock
  # (no command started to read it).
  run_in_terminal 80 24 "t=\${EPOCHREALTIME/./}; echo \${t}000 > $WORK/launched; env WHIRL_STATS=1 WHIRL_PACE=$pace WHIRL_DISPLAY=$mode DISPLAY=$DISPLAY $PROGRAM 2>$WORK/stats; t=\${EPOCHREALTIME/./}; echo \${t}000 > $WORK/ended"
  # The program is the pane shell's only child.
  local shell; shell=$(tm display -p '#{pane_pid}')
  wait_for 10 test -s "/proc/$shell/task/$shell/children"
  local pid; pid=$(cat "/proc/$shell/task/$shell/children"); pid=${pid%% *}
  sleep 1
  local cpu0 x0 tick; cpu0=$(other_threads_cpu "$pid"); x0=$(process_cpu "$XVFB_PID"); tick=$(getconf CLK_TCK)
  sleep "$SECONDS_EACH"
  local cpu1 x1; cpu1=$(other_threads_cpu "$pid"); x1=$(process_cpu "$XVFB_PID")
  local t0
  if [ "$mode" = window ]; then
    local win; win=$(xdotool search --name '^WHIRL1$' | head -1)
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool - < "$WORK/xkeys" & local sender=$!
    exec 7> "$WORK/xkeys"
    sleep 0.3
    t0=$(ns); echo "keydown a" >&7
    sleep 0.05; echo "keyup a" >&7
    exec 7>&-
    wait "$sender" 2>/dev/null
  else
    tm -C attach < "$WORK/tkeys" > /dev/null & local sender=$!
    exec 7> "$WORK/tkeys"
    sleep 0.3
    t0=$(ns); echo "send-keys a" >&7
    wait_for 10 test -s "$WORK/ended"
    exec 7>&-
    kill "$sender" 2>/dev/null; wait "$sender" 2>/dev/null
  fi
  wait_for 10 test -s "$WORK/ended"
  local t1 launched; t1=$(cat "$WORK/ended"); launched=$(cat "$WORK/launched")
  tm kill-server 2>/dev/null
  local rate; rate=$(sed -n 's/.*(\([0-9]*\) per second).*/\1/p' "$WORK/stats")
  local opened first
  opened=$(sed -n 's/.*display opened at \([0-9]*\) ns.*/\1/p' "$WORK/stats")
  first=$(sed -n 's/.*first frame at \([0-9]*\) ns.*/\1/p' "$WORK/stats")
  local line
  if [ "$pace" = 0.001 ]; then
    echo "$mode, during a pace wait: key to exit $(awk "BEGIN{printf \"%.1f\", ($t1 - $t0) / 1e6}") ms"
    return
  fi
  if [ "$pace" != unlimited ]; then
    echo "$mode at WHIRL_PACE=$pace: $rate passes/s; key to exit $(awk "BEGIN{printf \"%.1f\", ($t1 - $t0) / 1e6}") ms (at most 15 ms, and no more passes than unlimited)"
    return
  fi
  line="$mode: $rate passes/s; key to exit $(awk "BEGIN{printf \"%.1f\", ($t1 - $t0) / 1e6}") ms"
  if [ -n "$opened" ] && [ "$opened" != 0 ]; then
    line+="; launch to display open $(( (opened - launched) / 1000000 )) ms, to first frame $(( (first - launched) / 1000000 )) ms"
    line+="; display threads $(( (cpu1 - cpu0) * 100 / tick / SECONDS_EACH )) % of a core, Xvfb $(( (x1 - x0) * 100 / tick / SECONDS_EACH )) %"
  fi
  echo "$line"
  eval "RATE_$mode=\${rate:-0}"
}

# whirl1b_key_to_end PACE: WHIRL1B headless at its largest speed, whose
# every step is 2,147,483,647 delay passes; the key comes 2 s in, mid-step.
WHIRL1B_PROGRAM=$(cd "$BUILD" && pwd)/whirl1b
whirl1b_key_to_end() {
  local pace=$1
  rm -f "$WORK/ended"
  run_in_terminal 80 24 "env WHIRL_PACE=$pace WHIRL_DISPLAY=headless $WHIRL1B_PROGRAM; t=\${EPOCHREALTIME/./}; echo \${t}000 > $WORK/ended"
  sleep 0.5
  tm send-keys 2147483647 Enter
  sleep 2
  tm -C attach < "$WORK/tkeys" > /dev/null & local sender=$!
  exec 7> "$WORK/tkeys"
  sleep 0.3
  local t0; t0=$(ns); echo "send-keys a" >&7
  wait_for 30 test -s "$WORK/ended"
  exec 7>&-
  kill "$sender" 2>/dev/null; wait "$sender" 2>/dev/null
  local t1; t1=$(cat "$WORK/ended")
  tm kill-server 2>/dev/null
  awk "BEGIN{printf \"%.0f\", ($t1 - $t0) / 1e6}"
}

for run in $(seq "$RUNS"); do
  echo "run $run"
  run_once headless
  run_once terminal
  run_once window
  echo "window / headless: $(( RATE_window * 100 / (RATE_headless > 0 ? RATE_headless : 1) )) %"
  for mode in headless terminal window; do run_once $mode 0.001; done
  for factor in ${FACTORS-1e4 3e5 1e7 1e13 1.7976931348623157e308}; do run_once headless "$factor"; done
  floor=$(whirl1b_key_to_end unlimited)
  line="WHIRL1B at 2147483647, key to exit: unlimited $floor ms (the floor)"
  for factor in ${WHIRL1B_FACTORS-100 1e4 1e6 1e12 1e308}; do
    line+="; $factor $(whirl1b_key_to_end "$factor") ms"
  done
  echo "$line (each at most 500 ms, and at most the floor + 100 ms)"
done
