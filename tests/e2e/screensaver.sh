#!/bin/bash
# WHIRL1 as a screensaver module under Xvfb, drawing into a window another
# client owns, as XScreenSaver hands it over in XSCREENSAVER_WINDOW: the rings
# in colour at 4:3 with black at the sides, moving; standard input (/dev/null,
# or closed) ignored; SIGTERM ends it with 143 and the window is left as it
# was; a resize is followed; the window's destruction ends it quietly with 0. WHIRL1B ignores the
# variable: its prompt reads standard input as ever.
set -u
PROGRAM=$1
PLAIN_WINDOW=$2
WHIRL1B=$3
. "$(dirname "$0")/lib.sh"
need Xvfb import convert compare xwininfo xprop xdotool
start_xvfb

OWNER_PID=
SAVER_PID=
end_ours() {
  [ -n "$SAVER_PID" ] && kill "$SAVER_PID" 2>/dev/null
  [ -n "$OWNER_PID" ] && kill "$OWNER_PID" 2>/dev/null
  cleanup
}
trap end_ours EXIT

# start_owner: a fresh 500 x 300 window of the helper's; sets WINDOW.
start_owner() {
  # The last helper's file goes first: a file the new one has yet to
  # truncate would name the last window.
  [ -n "$OWNER_PID" ] && kill "$OWNER_PID" 2>/dev/null
  rm -f "$WORK/owner.out"
  "$PLAIN_WINDOW" 500 300 > "$WORK/owner.out" &
  OWNER_PID=$!
  wait_for 10 test -s "$WORK/owner.out" || fail "the helper made no window"
  WINDOW=$(head -1 "$WORK/owner.out")
  SHOT_WINDOW=$WINDOW
}
# What the owner and the server say of the window: geometry, map state,
# properties and the event masks every client together selected.
describe() {
  xwininfo -id "$WINDOW" -all 2>&1 | grep -E 'Absolute|Width|Height|Map State|Border width|Colormap' &&
    xprop -id "$WINDOW" 2>&1
}
events_wanted() { xwininfo -id "$WINDOW" -all | sed -n '/Someone wants these events:/,/Do not propagate/p'; }

pixel() { convert "$WORK/one.png" -format "%[pixel:p{$1,$2}]" info:; }
# Running, and not just ended and waiting to be reaped.
running() { case "$(ps -o stat= -p "$SAVER_PID" 2>/dev/null)" in '' | Z*) return 1 ;; esac; }

# --- Drawing into the window, standard input /dev/null, until SIGTERM.
start_owner
before=$(describe)
env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XSCREENSAVER_WINDOW="$WINDOW" "$PROGRAM" \
  < /dev/null > "$WORK/saver.out" 2> "$WORK/saver.err" &
SAVER_PID=$!
wait_for 15 colourful || fail "the window does not show the rings ($colours colours)"
echo "window $WINDOW: $colours colours"
wait_for 10 moving || fail "the colours do not move ($changed pixels changed)"
echo "pixels changed between two captures: $changed"
# letterboxed PICTURE BAND BAND: the last capture shows the rings filling
# the PICTURE rectangle and the BANDs around it black.
region_colours() { convert "$WORK/one.png" -crop "$1" +repage -unique-colors -format '%w %[pixel:p{0,0}]' info:; }
letterboxed() {
  local inside
  inside=$(region_colours "$1")
  [ "${inside%% *}" -gt 100 ] || { why="the picture does not fill $1: ${inside%% *} colours"; return 1; }
  for band in "$2" "$3"; do
    case "$(region_colours "$band")" in
      "1 black" | "1 srgb(0,0,0)") ;;
      *) why="beside the picture ($band) is not all black: $(region_colours "$band")"; return 1 ;;
    esac
  done
}
# 500 x 300 holds a 400 x 300 picture, centred: 50 black columns each side.
letterboxed 400x300+50+0 50x300+0+0 50x300+450+0 || fail "$why"
sleep 0.5
running || fail "standard input at its end ended the screensaver"
wanted=$(events_wanted)
echo "$wanted" | grep -qE 'KeyPress|KeyRelease|ButtonPress|ButtonRelease|PointerMotion' &&
  fail "keys or the pointer are taken from the window: $wanted"
[ "$(describe)" = "$before" ] || fail "the window changed while drawn into: $(diff <(echo "$before") <(describe))"

kill -TERM "$SAVER_PID"
wait "$SAVER_PID"
rc=$?
SAVER_PID=
[ "$rc" = 143 ] || fail "SIGTERM gave exit code $rc, not 143: $(cat "$WORK/saver.err")"
after=$(describe)
[ "$after" = "$before" ] || fail "the window is not as it was: $(diff <(echo "$before") <(echo "$after"))"
echo "$after" | grep -q 'IsViewable' || fail "the window is no longer shown"
[ -s "$WORK/saver.out" ] && fail "output written: $(cat "$WORK/saver.out")"
[ -s "$WORK/saver.err" ] && fail "errors written: $(cat "$WORK/saver.err")"

# --- WHIRL1B is no screensaver module: its prompt still reads standard input,
# and the given window is not touched.
printf '0\n' | XSCREENSAVER_WINDOW="$WINDOW" WHIRL_DISPLAY=headless "$WHIRL1B" > "$WORK/b.out" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "WHIRL1B with XSCREENSAVER_WINDOW: exit code $rc ($(cat "$WORK/b.out"))"
grep -q 'Enter speed value' "$WORK/b.out" || fail "WHIRL1B did not prompt: $(cat "$WORK/b.out")"

# --- An InputOnly window, which nothing can draw into: refused as an id that
# names no window is, with the report and 255, not a quiet end.
"$PLAIN_WINDOW" 500 300 input-only > "$WORK/input_only.out" &
INPUT_ONLY_PID=$!
wait_for 10 test -s "$WORK/input_only.out" || fail "the helper made no InputOnly window"
env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XSCREENSAVER_WINDOW="$(head -1 "$WORK/input_only.out")" timeout 20 "$PROGRAM" \
  < /dev/null > "$WORK/saver.out" 2> "$WORK/saver.err"
rc=$?
kill "$INPUT_ONLY_PID"
[ "$rc" = 255 ] || fail "an InputOnly window gave exit code $rc, not 255: $(cat "$WORK/saver.err")"
grep -q "names no window" "$WORK/saver.err" && grep -q "Illegal function call" "$WORK/saver.err" ||
  fail "an InputOnly window was not refused: $(cat "$WORK/saver.err")"
echo "InputOnly window refused: PASS"

# --- The settings of the module's XScreenSaver description, as its dialog
# puts them on the command line: every value it can write is taken, as
# XScreenSaver runs modules (with --root); a bad one is refused with exit 2.
XML=$(dirname "$0")/../../packaging/xscreensaver/whirl1.xml
values=$(python3 - "$XML" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for n in root.iter("number"):
    for key in ("low", "high", "default"):
        print(n.get("arg").replace("%", n.get(key)))
for o in root.iter("option"):
    if o.get("arg-set"): print(o.get("arg-set"))
PY
) || fail "the XScreenSaver description does not parse"
[ "$(echo "$values" | grep -c -- '-pace')" = 3 ] && echo "$values" | grep -q -- '-scanout frame' ||
  fail "the description offers no pace slider and look: $values"
while read -r args; do
  # A window id that names no window: refused at the window (255), after
  # the options were read.
  env -u WHIRL_DISPLAY XSCREENSAVER_WINDOW=0 "$PROGRAM" --root $args < /dev/null > /dev/null 2> "$WORK/opt.err"
  rc=$?
  [ "$rc" = 255 ] || fail "the option $args gave exit code $rc: $(cat "$WORK/opt.err")"
done <<< "$values"
for args in "-pace 0x10" "-pace" "-scanout sideways"; do
  env -u WHIRL_DISPLAY XSCREENSAVER_WINDOW="$WINDOW" "$PROGRAM" --root $args < /dev/null > /dev/null 2> "$WORK/opt.err"
  rc=$?
  [ "$rc" = 2 ] && grep -q "option ${args%% *}" "$WORK/opt.err" || fail "$args gave exit code $rc: $(cat "$WORK/opt.err")"
done
# Outside a screensaver the options are arguments like any other: ignored.
printf x | WHIRL_DISPLAY=headless "$PROGRAM" -pace 0x10 > /dev/null 2> "$WORK/opt.err" ||
  fail "outside a screensaver -pace was not ignored: $(cat "$WORK/opt.err")"
echo "the description's settings are the module's options: PASS"

# --- The window destroyed under it, standard input closed: a quiet end, 0.
env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XSCREENSAVER_WINDOW="$WINDOW" "$PROGRAM" \
  <&- > "$WORK/saver.out" 2> "$WORK/saver.err" &
SAVER_PID=$!
# The window still shows the last run's colours: only their moving again
# says that this run draws.
shot one
wait_for 15 moving || fail "with standard input closed the colours do not move"
running || fail "closed standard input ended the screensaver"
# Resized by its owner (or anyone), the window is filled anew: 400 x 400
# holds a 400 x 300 picture with 50 black rows above and below.
xdotool windowsize "$WINDOW" 400 400
refitted() { shot one && letterboxed 400x300+0+50 400x50+0+0 400x50+0+350; }
wait_for 10 refitted || fail "after a resize: $why"
kill -USR1 "$OWNER_PID"
wait_for 10 grep -q destroyed "$WORK/owner.out" || fail "the helper did not destroy its window"
wait_for 10 eval '! running' || fail "the window's end did not end the screensaver"
wait "$SAVER_PID"
rc=$?
SAVER_PID=
[ "$rc" = 0 ] || fail "the window's end gave exit code $rc, not 0: $(cat "$WORK/saver.err")"
[ -s "$WORK/saver.out" ] && fail "output written: $(cat "$WORK/saver.out")"
[ -s "$WORK/saver.err" ] && fail "errors written at the window's end: $(cat "$WORK/saver.err")"

# --- At the pace the dialog's slider gives: -pace 4 runs four times as many
# steps a second as the period pace (980 a second).
start_owner
env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT WHIRL_STATS=1 XSCREENSAVER_WINDOW="$WINDOW" "$PROGRAM" --root -pace 4 -scanout frame \
  < /dev/null > "$WORK/saver.out" 2> "$WORK/saver.err" &
SAVER_PID=$!
wait_for 15 moving || fail "with -pace 4 the colours do not move"
sleep 2
kill -USR1 "$OWNER_PID"
wait "$SAVER_PID"
rc=$?
SAVER_PID=
rate=$(sed -n 's/.*(\([0-9]*\) per second).*/\1/p' "$WORK/saver.err")
[ "$rc" = 0 ] && [ -n "$rate" ] || fail "-pace 4: exit code $rc, $(cat "$WORK/saver.err")"
[ "$rate" -gt 3600 ] && [ "$rate" -lt 4200 ] || fail "-pace 4 ran $rate steps a second, not about 3,920"
echo "-pace 4: $rate steps a second"
echo "PASS"
