#!/bin/bash
# WHIRL1B's seams in a window, from its own count of what each frame showed
# (WHIRL_STATS), in the X11 window under Xvfb or the Wayland window under
# weston (OUTPUT x11 or wayland): at 100000000 (about 1.06 s a step, the
# host's own delay loop some 30 ms of it) at least 40 % of the steps first
# show below a seam, in the refresh that was scanning when each was made
# (the model: a visible scan of 12.65 ms in each frame's interval, 76 % at
# 60 Hz); and at 2000000 (22 ms a step) the share of frames with a seam is
# within 0.05 of the model's, 12.65 ms of steps a frame.
set -u
PROGRAM=$1
OUTPUT=$2
. "$(dirname "$0")/lib.sh"
need tmux
case $OUTPUT in
  x11) need Xvfb xdotool; start_xvfb; RUN="env -u WAYLAND_DISPLAY -u WHIRL_SCREENSHOT WHIRL_DISPLAY=window DISPLAY=$DISPLAY" ;;
  wayland) need weston; start_weston
    RUN="env -u DISPLAY -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XDG_RUNTIME_DIR=$WESTON_RUNTIME WAYLAND_DISPLAY=$WESTON_SOCKET" ;;
  *) fail "no output $OUTPUT" ;;
esac
prompt_shown() { tm capture-pane -p | grep -q '^?'; }

# run SPEED SECONDS: WHIRL1B at SPEED for SECONDS in the window, ended by a
# key; its statistics in $WORK/stats.
run() {
  rerun_in_terminal "$RUN WHIRL_STATS=1 '$PROGRAM' 2> '$WORK/stats'"
  wait_for 10 prompt_shown || fail "$1: no prompt: $(tm capture-pane -p)"
  tm send-keys "$1" Enter
  sleep "$2"
  if [ "$OUTPUT" = x11 ] && find_window WHIRL1B; then
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool key a
  else
    tm send-keys a  # the headless compositor has no keyboard: the terminal's
  fi
  ended_with 0 "$1: a key"
}

# Some 16 steps a run: where the share comes out under 40 %, a second run's
# steps are counted with the first's (the Wayland window under weston, at
# 19 ms a frame, has a model of 66 %, and a run of 16 a spread of some 12 %).
steps=0 seamed=0
for attempt in 1 2; do
  run 100000000 17
  read -r n share <<< "$(sed -n 's/.*; \([0-9]*\) steps shown, \([0-9]*\) % of them first below a seam$/\1 \2/p' "$WORK/stats")"
  [ -n "$n" ] && [ "$n" -ge 10 ] || fail "too few steps shown: $(cat "$WORK/stats")"
  steps=$(( steps + n )) seamed=$(( seamed + n * share ))
  share=$(( seamed / steps ))
  echo "$OUTPUT at 100000000: $steps steps shown, $share % first below a seam"
  [ "$share" -ge 40 ] && break
done
[ "$share" -ge 40 ] || fail "only $share % of the steps first showed below a seam"

run 2000000 6
apart=$(sed -n 's/.*frames presented, \([0-9.]*\) steps apart.*/\1/p' "$WORK/stats")
seamed=$(sed -n 's/.* \([0-9]*\) % of frames with a seam.*/\1/p' "$WORK/stats")
# The frames' interval: as the compositor reports them reaching the screen,
# else the window's 60 Hz.
interval=$(sed -n 's/.*frames reached the screen, \([0-9.]*\) ms apart.*/\1/p' "$WORK/stats")
[ -n "$apart" ] && [ -n "$seamed" ] || fail "no statistics: $(cat "$WORK/stats")"
model=$(awk -v a="$apart" -v i="${interval:-16.667}" 'BEGIN { m = 100 * 12.647 * a / i; printf "%.0f", (m > 100 ? 100 : m) }')
echo "$OUTPUT at 2000000: $seamed % of frames with a seam, the model $model % ($apart steps a frame of ${interval:-16.667} ms)"
[ $(( seamed - model )) -le 5 ] && [ $(( model - seamed )) -le 5 ] || fail "$seamed % of frames with a seam, the model $model %"
echo PASS
