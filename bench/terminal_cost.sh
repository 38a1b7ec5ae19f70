#!/usr/bin/env bash
# What WHIRL1's terminal display costs at the period pace, each mode beside
# the others and beside the same program headless, in the same run: in xterm
# 160 x 50 under Xvfb, the bytes the program writes a second and the
# processor shares of the program (all of it, and its threads other than the
# main loop's), xterm and the X server; in tmux 200 x 60 with its client
# attached in an xterm, the same with the tmux server and the bytes it
# writes to its terminal. Another build's whirl1 (the one before a change)
# can be measured beside, in its automatic modes (in xterm: palette). In the
# terminals that draw pixels, xterm as a VT340 with 256 colour registers and
# kitty, each pixel mode beside palette mode in the same terminal.
# (HELD_S: when kitty holds every frame, 45 s.) Run after building: bench/terminal_cost.sh [build-dir] [seconds] [runs] [other-whirl1] [xterm|tmux|pixels|all]
set -u
BUILD=${1:-build}
SECONDS_EACH=${2:-8}
RUNS=${3:-2}
OTHER=${4:-}
WHERE=${5:-all}  # xterm, tmux, pixels or all
HELD_S=${HELD_S:-45}  # when kitty holds every state's frame
PROGRAM=$(cd "$BUILD" && pwd)/whirl1
. "$(dirname "$0")/../tests/e2e/lib.sh"
need Xvfb xterm tmux
[ "$WHERE" = pixels ] && need kitty
start_xvfb
TICK=$(getconf CLK_TCK)

cpu() { local f; read -r -a f < /proc/"$1"/stat 2>/dev/null || { echo 0; return; }; echo $(( f[13] + f[14] )); }
main_thread_cpu() { local f; read -r -a f < /proc/"$1"/task/"$1"/stat 2>/dev/null || { echo 0; return; }; echo $(( f[13] + f[14] )); }
written() { sed -n 's/^wchar: //p' /proc/"$1"/io 2>/dev/null || echo 0; }
share() { awk -v t="$1" -v k="$TICK" -v s="$SECONDS_EACH" 'BEGIN { printf "%5.1f", 100 * t / k / s }'; }
rate() { awk -v b="$1" -v s="$SECONDS_EACH" 'BEGIN { printf "%6.0f", b / 1024 / s }'; }

# measure waits WARMUP_S (2) seconds before it starts.
# launch PROGRAM ENV...: the shell line that starts it in the terminal, its pid noted.
launch() {
  local program=$1; shift
  echo "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u DISPLAY -u WAYLAND_DISPLAY -u WHIRL_TERMINAL WHIRL_DISPLAY=terminal $* \"$program\" 2>/dev/null'"
}

# measure LABEL PROGRAM-PID OTHER-PID...: CPU ticks and bytes over the measured time.
# Prints LABEL, program KB/s, program %, display threads %, then each other's %,
# the total, and the last other's KB/s.
measure() {
  local label=$1 pid=$2; shift 2
  local others=("$@") a=() b=() i
  sleep "${WARMUP_S:-2}"
  local p0 m0 w0 v0; p0=$(cpu "$pid"); m0=$(main_thread_cpu "$pid"); w0=$(written "$pid"); v0=$(written "${others[0]}")
  for i in "${!others[@]}"; do a[i]=$(cpu "${others[i]}"); done
  sleep "$SECONDS_EACH"
  local p1 m1 w1 v1; p1=$(cpu "$pid"); m1=$(main_thread_cpu "$pid"); w1=$(written "$pid"); v1=$(written "${others[0]}")
  for i in "${!others[@]}"; do b[i]=$(cpu "${others[i]}"); done
  local line total=$((p1 - p0))
  line=$(printf '%-22s %s KB/s  program %s%%  (display %s%%)' "$label" "$(rate $((w1 - w0)))" "$(share $((p1 - p0)))" "$(share $((p1 - p0 - m1 + m0)))")
  for i in "${!others[@]}"; do
    line="$line  $(share $((b[i] - a[i])))%"
    total=$((total + b[i] - a[i]))
  done
  echo "$line  = $(share $total)%   ${OTHERS_WRITE:+${OTHERS_WRITE} $(rate $((v1 - v0))) KB/s}"
}

# In xterm 160 x 50: LABEL PROGRAM ENV...
xterm_run() {
  local label=$1 program=$2; shift 2
  rm -f "$WORK/pid"
  launch "$program" "$@" > "$WORK/run.sh"
  xterm -geometry 160x50+0+0 -e bash "$WORK/run.sh" 2>/dev/null &
  local xt=$!
  wait_for 10 test -s "$WORK/pid" || fail "the program did not start in xterm"
  local pid; pid=$(cat "$WORK/pid")
  OTHERS_WRITE="" measure "$label" "$pid" "$xt" "$XVFB_PID"
  kill -TERM "$pid"; sleep 0.3; kill "$xt" 2>/dev/null; wait "$xt" 2>/dev/null
}

# In xterm 160 x 50 as a VT340 with 256 colour registers, or in kitty
# (its first window's size): TERMINAL LABEL PROGRAM ENV...
pixel_run() {
  local terminal=$1 label=$2 program=$3; shift 3
  rm -f "$WORK/pid"
  launch "$program" "$@" > "$WORK/run.sh"
  if [ "$terminal" = xterm ]; then
    xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry 160x50+0+0 -e bash "$WORK/run.sh" 2>/dev/null &
  else
    XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config" LIBGL_ALWAYS_SOFTWARE=1 \
      kitty --config NONE -o remember_window_size=no -o initial_window_width=640 -o initial_window_height=400 \
      bash "$WORK/run.sh" >/dev/null 2>&1 &
  fi
  local term=$!
  wait_for 10 test -s "$WORK/pid" || fail "the program did not start in $terminal"
  local pid; pid=$(cat "$WORK/pid")
  OTHERS_WRITE="" measure "$label" "$pid" "$term" "$XVFB_PID"
  kill -TERM "$pid"; sleep 0.3; kill "$term" 2>/dev/null; wait "$term" 2>/dev/null
}

# In tmux 200 x 60, its client in a 200 x 61 xterm: LABEL PROGRAM ENV...
tmux_run() {
  local label=$1 program=$2 server="whirl-cost-$$"; shift 2
  rm -f "$WORK/pid"
  tmux -L "$server" -f /dev/null new-session -d -s s -x 200 -y 60 "$(launch "$program" "$@")"
  xterm -geometry 200x61+0+0 -e tmux -L "$server" attach -t s 2>/dev/null &
  local xt=$!
  wait_for 10 test -s "$WORK/pid" || fail "the program did not start in tmux"
  local pid spid; pid=$(cat "$WORK/pid"); spid=$(tmux -L "$server" display -p '#{pid}')
  OTHERS_WRITE="tmux server writes" measure "$label" "$pid" "$spid" "$xt" "$XVFB_PID"
  kill -TERM "$pid"; sleep 0.3
  tmux -L "$server" kill-server 2>/dev/null; kill "$xt" 2>/dev/null; wait "$xt" 2>/dev/null
}

# The same program headless, its keyboard a terminal of tmux's: the paced
# main loop alone, the floor of every mode.
headless_run() {
  local server="whirl-cost-h-$$" pid p0 p1
  rm -f "$WORK/pid"
  tmux -L "$server" -f /dev/null new-session -d -x 80 -y 24 \
    "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=headless \"$PROGRAM\"'"
  wait_for 5 test -s "$WORK/pid" || fail "the program did not start headless"
  pid=$(cat "$WORK/pid")
  sleep 2; p0=$(cpu "$pid"); sleep "$SECONDS_EACH"; p1=$(cpu "$pid")
  tmux -L "$server" kill-server 2>/dev/null
  printf '%-22s program %s%% (the paced main loop alone)\n' "headless" "$(share $((p1 - p0)))"
}

echo "== period pace, $SECONDS_EACH s a run, % of one core"
for ((run = 1; run <= RUNS; run++)); do
  headless_run
  if [ "$WHERE" = pixels ] || [ "$WHERE" = all ]; then
    echo "-- xterm 160 x 50 as a VT340: written by the program, program (its display threads), xterm, X server = together"
    pixel_run xterm "sixel, shared" "$PROGRAM"
    pixel_run xterm "palette" "$PROGRAM" WHIRL_TERMINAL=palette
    echo "-- kitty: written by the program, program (its display threads), kitty, X server = together"
    pixel_run kitty "kitty frames" "$PROGRAM"
    # Once every state's frame is there, only chosen.
    WARMUP_S=$HELD_S pixel_run kitty "kitty frames, at $HELD_S s" "$PROGRAM"
    pixel_run kitty "palette" "$PROGRAM" WHIRL_TERMINAL=palette
    if [ -n "$OTHER" ]; then
      pixel_run kitty "before: kitty frames" "$OTHER"
      WARMUP_S=$HELD_S pixel_run kitty "before: at $HELD_S s" "$OTHER"
    fi
  fi
  [ "$WHERE" = pixels ] && continue
  if [ "$WHERE" != tmux ]; then
  echo "-- xterm 160 x 50: written by the program, program (its display threads), xterm, X server = together"
  xterm_run "truecolor" "$PROGRAM" WHIRL_TERMINAL=truecolor
  xterm_run "palette" "$PROGRAM" WHIRL_TERMINAL=palette
  xterm_run "256" "$PROGRAM" WHIRL_TERMINAL=256
  if [ -n "$OTHER" ]; then
    xterm_run "before: truecolor" "$OTHER" COLORTERM=truecolor
    xterm_run "before: automatic" "$OTHER"
  fi
  fi
  [ "$WHERE" = xterm ] && continue
  echo "-- tmux 200 x 60 in xterm: written by the program, program (display), tmux server, xterm, X server = together"
  tmux_run "automatic" "$PROGRAM"
  tmux_run "truecolor" "$PROGRAM" WHIRL_TERMINAL=truecolor
  tmux_run "256" "$PROGRAM" WHIRL_TERMINAL=256
  tmux_run "palette" "$PROGRAM" WHIRL_TERMINAL=palette
  if [ -n "$OTHER" ]; then
    tmux_run "before: 256" "$OTHER"
    tmux_run "before: truecolor" "$OTHER" COLORTERM=truecolor
  fi
done
