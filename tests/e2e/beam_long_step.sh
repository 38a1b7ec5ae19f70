#!/bin/bash
# A long step on screen as soon as it is made: WHIRL1B at 100000000 (about
# 1.06 s a step) in the window under Xvfb, captured until a new step shows,
# then ended by a key at once; the window's newest row shows the phase of the
# final screenshot's palette (WHIRL_SCREENSHOT), with the raster scan-out and
# with the frame one (at 400000000 or 2000000000 on a host too slow for that). And at 300000, some 3 seams a capture, none back.
set -u
PROGRAM=$1
ROW_PHASES=$2
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool tmux import
start_xvfb
prompt_shown() { tm capture-pane -p | grep -q '^?'; }
# The phase of the lowest row read in capture FILE.png, or nothing.
phase_of() { "$ROW_PHASES" "$1" | awk '$2 != "-" { p = $2 } END { print p }'; }

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }

# try_key SCANOUT SPEED LIMIT_MS: one run at speed SPEED; the key comes
# within LIMIT_MS (well under a step) of the start of the last capture that
# still showed the step before, so the new step the next capture showed was
# made no earlier than that, and the machine made no other one before the
# key. Sets SHOWN and FINAL; false when that could not be kept to (a slow
# host, a sanitizer's build).
try_key() {
  local scanout=$1 speed=$2 limit_ms=$3 first i before began
  rerun_in_terminal "env -u WHIRL_DISPLAY WHIRL_SCANOUT=$scanout WHIRL_SCREENSHOT='$WORK/$scanout.shot.png' DISPLAY=$DISPLAY '$PROGRAM'"
  wait_for 10 prompt_shown || fail "$scanout: no prompt: $(tm capture-pane -p)"
  tm send-keys "$speed" Enter
  wait_for 15 find_window WHIRL1B || fail "$scanout: no window titled WHIRL1B appeared"
  sleep 1.5
  began=$(now_ms)
  first=$(import -window "$WINDOW" "$WORK/c.png" && phase_of "$WORK/c.png")
  [ -n "$first" ] || fail "$scanout: the window's phase could not be read"
  SHOWN=$first
  for i in $(seq 1 40); do
    before=$began
    began=$(now_ms)
    import -window "$WINDOW" "$WORK/c.png" || fail "$scanout: no capture"
    SHOWN=$(phase_of "$WORK/c.png")
    [ -n "$SHOWN" ] && [ "$SHOWN" != "$first" ] && break
  done
  [ "$SHOWN" != "$first" ] || fail "$scanout: no new step showed in 40 captures"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  local late=$(( $(now_ms) - before ))
  xdotool key a
  ended_with 0 "$scanout: a key in the window"
  FINAL=$(phase_of "$WORK/$scanout.shot.png")
  echo "$scanout: the window showed phase $SHOWN (from $first), the screenshot's palette is at $FINAL; the key $late ms after the last capture of $first began"
  [ "$late" -lt "$limit_ms" ]
}

for scanout in raster frame; do
  # About 1.06 s a step; on a slow host 4.2 s (400000000); on a loaded one
  # running a sanitizer's build 21 s (2000000000).
  try_key "$scanout" 100000000 800 || try_key "$scanout" 400000000 3500 ||
    try_key "$scanout" 2000000000 18000 ||
    fail "$scanout: the key never came soon enough after a capture"
  [ "$SHOWN" = "$FINAL" ] || fail "$scanout: the window showed phase $SHOWN at the key, the machine was at $FINAL"
  echo "$scanout: PASS"
done

# WHIRL1B at 300000 (4.2 ms a step): some 3 seams down each capture, none
# back, in each of a run of captures.
rerun_in_terminal "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT DISPLAY=$DISPLAY '$PROGRAM'"
wait_for 10 prompt_shown || fail "300000: no prompt: $(tm capture-pane -p)"
tm send-keys 300000 Enter
wait_for 15 find_window WHIRL1B || fail "300000: no window titled WHIRL1B appeared"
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
