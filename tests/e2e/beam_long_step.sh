#!/bin/bash
# A long step on screen as soon as it is made: WHIRL1B at 100000000 (about
# 1.06 s a step) in the window under Xvfb, captured until a new step shows,
# then ended by a key at once; the window's newest row shows the phase of the
# final screenshot's palette (WHIRL_SCREENSHOT), with the raster scan-out and
# with the frame one. And at 300000, some 3 seams a capture, none back.
set -u
PROGRAM=$1
ROW_PHASES=$2
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool tmux import
start_xvfb
find_window() { WINDOW=$(xdotool search --onlyvisible --name '^WHIRL1B$' 2>/dev/null | head -1); [ -n "$WINDOW" ]; }
prompt_shown() { tm capture-pane -p | grep -q '^?'; }
# The phase of the lowest row read in capture FILE.png, or nothing.
phase_of() { "$ROW_PHASES" "$1" | awk '$2 != "-" { p = $2 } END { print p }'; }

for scanout in raster frame; do
  rerun_in_terminal "env -u WHIRL_DISPLAY WHIRL_SCANOUT=$scanout WHIRL_SCREENSHOT='$WORK/$scanout.shot.png' DISPLAY=$DISPLAY '$PROGRAM'"
  wait_for 10 prompt_shown || fail "$scanout: no prompt: $(tm capture-pane -p)"
  tm send-keys 100000000 Enter
  wait_for 15 find_window || fail "$scanout: no window titled WHIRL1B appeared"
  sleep 1.5
  first=$(import -window "$WINDOW" "$WORK/c.png" && phase_of "$WORK/c.png")
  [ -n "$first" ] || fail "$scanout: the window's phase could not be read"
  # A new step shows: the key comes well inside the step's 1.06 s.
  shown=$first
  for i in $(seq 1 40); do
    import -window "$WINDOW" "$WORK/c.png" || fail "$scanout: no capture"
    shown=$(phase_of "$WORK/c.png")
    [ -n "$shown" ] && [ "$shown" != "$first" ] && break
  done
  [ "$shown" != "$first" ] || fail "$scanout: no new step showed in 40 captures"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  ended_with 0 "$scanout: a key in the window"
  final=$(phase_of "$WORK/$scanout.shot.png")
  echo "$scanout: the window showed phase $shown (from $first), the screenshot's palette is at $final"
  [ "$shown" = "$final" ] || fail "$scanout: the window showed phase $shown at the key, the machine was at $final"
  echo "$scanout: PASS"
done

# WHIRL1B at 300000 (4.2 ms a step): some 3 seams down each capture, none
# back, in each of a run of captures.
rerun_in_terminal "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT DISPLAY=$DISPLAY '$PROGRAM'"
wait_for 10 prompt_shown || fail "300000: no prompt: $(tm capture-pane -p)"
tm send-keys 300000 Enter
wait_for 15 find_window || fail "300000: no window titled WHIRL1B appeared"
sleep 1
for i in $(seq 1 10); do
  import -window "$WINDOW" "$WORK/c$i.png" || fail "300000: no capture"
done
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key a
ended_with 0 "300000: a key in the window"
for i in $(seq 1 10); do
  read -r seams back known <<< "$("$ROW_PHASES" "$WORK/c$i.png" | awk '$1 >= 8 && $1 <= 191 && $2 != "-" {
      if (have) { d = ($2 - last + 255) % 255; if (d > 127) d -= 255; if (d > 0) seams++; if (d < 0) back++ }
      last = $2; have = 1; n++ }
    END { printf "%d %d %d\n", seams, back, n }')"
  echo "300000: capture $i, $known rows read, $seams seams, $back back"
  [ "$known" -ge 150 ] || fail "300000: only $known rows of capture $i could be read"
  [ "$back" = 0 ] && [ "$seams" -ge 2 ] && [ "$seams" -le 4 ] || fail "300000: capture $i has $seams seams, $back back"
done
echo "300000: PASS"
