#!/usr/bin/env bash
# The idle cost at the period pace and the evenness of the window's frames,
# for this build beside an older one in the same run: the process's CPU
# headless, and in a window under Xvfb at 960 x 720 (with Xvfb's own), and
# the steps between presented frames and between each row's states
# (WHIRL_STATS). Run after building:
#   bench/timeline.sh [build-dir] [old-build-dir] [seconds] [runs]
set -u
BUILD=$(cd "${1:-build}" && pwd)
OLD=${2:-}
[ -n "$OLD" ] && OLD=$(cd "$OLD" && pwd)
SECONDS_EACH=${3:-10}
RUNS=${4:-2}
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xdotool tmux
start_xvfb

# CPU nanoseconds of every thread of PID so far.
cpu_ns() {
  local total=0 t v
  for t in /proc/"$1"/task/*/schedstat; do read -r v _ < "$t" 2>/dev/null && total=$(( total + v )); done
  echo "$total"
}
percent() { awk "BEGIN{printf \"%.2f\", ($2 - $1) / 1e7 / $SECONDS_EACH}"; }

# measure LABEL PROGRAM DISPLAY [ENV...]: runs PROGRAM in a terminal, takes
# its CPU share over SECONDS_EACH, ends it with a key.
measure() {
  local label=$1 program=$2 mode=$3
  shift 3
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc" "$WORK/stats"
  run_in_terminal 80 24 "env WHIRL_STATS=1 WHIRL_DISPLAY=$mode $* DISPLAY=$DISPLAY $program 2>$WORK/stats"
  local shell; shell=$(tm display -p '#{pane_pid}')
  wait_for 10 test -s "/proc/$shell/task/$shell/children"
  # WHIRL1B: its speed value first.
  if [ -n "${SPEED:-}" ]; then sleep 0.5; tm send-keys "$SPEED" Enter; fi
  local pid; pid=$(cat "/proc/$shell/task/$shell/children"); pid=${pid%% *}
  sleep 1.5
  local c0 x0 c1 x1
  c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$XVFB_PID")
  sleep "$SECONDS_EACH"
  c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$XVFB_PID")
  if [ "$mode" = window ]; then
    local win; win=$(xdotool search --name '^WHIRL1B?$' | head -1)
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key a
  else
    tm send-keys a
  fi
  wait_for 10 test -s "$WORK/rc"
  local line="$label ${program##*/}${SPEED:+ at $SPEED} $mode $*: process $(percent "$c0" "$c1") % of a core"
  [ "$mode" = window ] && line+=", Xvfb $(percent "$x0" "$x1") %"
  local frames; frames=$(sed -n 's/^whirl: \([0-9]* frames presented.*\)/\1/p' "$WORK/stats")
  [ -n "$frames" ] && line+="; $frames"
  local rows; rows=$(sed -n 's/^whirl: \(each row .*\)/\1/p' "$WORK/stats")
  [ -n "$rows" ] && line+="; $rows"
  # The model's share of frames with a seam, for a step longer than a
  # refresh: a step lands among the rows (12.65 ms of a 60 Hz frame's
  # steps) in that share of frames.
  local apart; apart=$(sed -n 's/.*frames presented, \([0-9.]*\) steps apart.*/\1/p' "$WORK/stats")
  [ -n "${SPEED:-}" ] && [ -n "$apart" ] &&
    line+=" (model: $(awk "BEGIN{m = 100 * 12.647 * $apart / 16.667; if (m > 100) m = 100; printf \"%.0f\", m}") %)"
  echo "$line"
}

for run in $(seq "$RUNS"); do
  echo "run $run"
  for build in "$BUILD" ${OLD:+"$OLD"}; do
    label=new; [ "$build" = "$OLD" ] && label=old
    measure $label "$build/whirl1" headless
    measure $label "$build/whirl1" window
    SPEED=300000 measure $label "$build/whirl1b" window
    if [ $label = new ]; then
      for speed in 2000000 3000000 10000000; do SPEED=$speed measure $label "$build/whirl1b" window; done
      # A step longer than a frame: the share of the steps that first show
      # below a seam (the model: 12.65 ms of a 60 Hz frame's 16.67, 76 %).
      SPEED=100000000 measure $label "$build/whirl1b" window
    fi
  done
done
