#!/bin/bash
# WHIRL1 under Xvfb in a terminal that draws pixels: xterm as a VT340 with
# 256 colour registers (sixel in shared colour registers is chosen) or kitty
# (kitty graphics, a frame a DAC state). A capture read at each picture
# pixel's centre shows the picture exactly, at 4:3, every row at one phase,
# and moving; after a key, SIGTERM, SIGTERM then SIGCONT, SIGTSTP and
# SIGCONT, and a closed terminal, no picture is left, the modes are as
# before, and so is the terminal's graphics state, asked after the run:
# xterm's mode 1070 and number of colour registers, or kitty holding no
# image of the program's.
set -u
PROGRAM=$1
ROW_PHASES=$2
TERMINAL=$3  # xterm or kitty
. "$(dirname "$0")/lib.sh"
need "$TERMINAL" Xvfb xdotool import convert compare
export LANG=C.UTF-8
start_xvfb

# What the shell asks the terminal of its graphics state, before and after
# the run, ended by DA1: mode 1070 (DECRQM) and the colour registers
# (XTSMGRAPHICS); or whether kitty has the program's image (a placement of
# it, which fails with ENOENT when there is none).
if [ "$TERMINAL" = xterm ]; then
  ASK='\033[?1070$p\033[?1;1;0S\033[c'
  MODE='sixel in shared colour registers'
  KNOWN='1 0 7 0'
else
  ASK='\033_Ga=p,i=7241\033\134\033[c'
  MODE='kitty graphics, a frame a DAC state'
  KNOWN='E N O E N T'
fi
# ask.sh FILE QUERY: sends QUERY (a printf format) and records the answers.
cat > "$WORK/ask.sh" <<'SCRIPT'
saved=$(stty -g)
stty raw -echo
printf "$2"
reply=""
while IFS= read -r -s -n1 -t 2 ch; do
  reply="$reply$ch"
  case "$reply" in *$'\e'\[\?*c) break ;; esac
done
stty "$saved"
printf '%s' "$reply" | od -An -c | tr -s ' \n' ' ' > "$1"
SCRIPT

# run_in_window COMMAND: COMMAND in a fresh terminal (a 160 x 50 VT340 xterm,
# or kitty) whose shell records the graphics state and the modes before and
# after, and the exit code.
run_in_window() {
  rm -f "$WORK/rc" "$WORK/pid" "$WORK/stty.after" "$WORK/stats" "$WORK/printed" "$WORK/graphics."*
  cat > "$WORK/run.sh" <<SCRIPT
stty -g > "$WORK/stty.before"
tty > "$WORK/tty"
bash "$WORK/ask.sh" "$WORK/graphics.before" '$ASK'
clear
$*
echo \$? > "$WORK/rc"
stty -g > "$WORK/stty.after"
bash "$WORK/ask.sh" "$WORK/graphics.after" '$ASK'
printf '\033[H\033[2Jthe end\n'
touch "$WORK/printed"
exec sleep 600
SCRIPT
  if [ "$TERMINAL" = xterm ]; then
    xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry 160x50+0+0 -e bash "$WORK/run.sh" 2>/dev/null &
  else
    # Its size as given, its cache and settings in the test's own folder.
    XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config" LIBGL_ALWAYS_SOFTWARE=1 \
      kitty --config NONE -o remember_window_size=no -o initial_window_width=800 -o initial_window_height=560 \
      bash "$WORK/run.sh" >/dev/null 2>&1 &
  fi
  WINDOW_PID=$!
  wait_for 10 sh -c "xdotool search --onlyvisible --pid $WINDOW_PID >/dev/null 2>&1" || fail "$TERMINAL did not open"
  SHOT_WINDOW=$(xdotool search --onlyvisible --pid "$WINDOW_PID" | head -1)
}
close_window() { kill "$WINDOW_PID" 2>/dev/null; wait "$WINDOW_PID" 2>/dev/null; }

PROGRAM_RUN="sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u DISPLAY -u WAYLAND_DISPLAY -u WHIRL_TERMINAL WHIRL_DISPLAY=terminal WHIRL_STATS=1 \"$PROGRAM\" 2> \"$WORK/stats\"'"

rings_showing() {
  shot one
  [ "$(convert "$WORK/one.png" -unique-colors -format '%w' info:)" -gt 60 ]
}
# Nothing in colour: text, in greys however smoothed, is all there is.
no_picture() {
  shot gone
  [ "$(convert "$WORK/gone.png" -colorspace HSL -channel G -separate +channel -format '%[fx:maxima < 0.2]' info:)" = 1 ]
}

check_end() {
  local code=$1 why=$2
  wait_for 10 test -e "$WORK/printed" || fail "$why: the program did not end"
  [ "$(cat "$WORK/rc")" = "$code" ] || fail "$why: exit code $(cat "$WORK/rc"), not $code"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$why: terminal modes differ after the run"
  grep -q "$KNOWN" "$WORK/graphics.before" || fail "$why: $TERMINAL did not answer: $(cat "$WORK/graphics.before")"
  cmp -s "$WORK/graphics.before" "$WORK/graphics.after" ||
    fail "$why: $TERMINAL's graphics state was $(cat "$WORK/graphics.before"), is $(cat "$WORK/graphics.after")"
  wait_for 10 no_picture || fail "$why: the picture is still on the screen"
}

# exact NAME: a capture NAME shows the picture exactly: trimmed of the
# window's border, if any, then of the black margins, it is 4:3 within 4 %,
# at most 1 % of its pixels are off their row's phase, and every row is at
# one phase. Sets SIZE and OFF, and WHY when it does not.
exact() {
  shot "$1" || { WHY="$1: no capture"; return 1; }
  cp "$WORK/$1.png" "$WORK/picture.png"
  for trim in 1 2; do convert "$WORK/picture.png" -trim +repage "$WORK/picture.png"; done
  SIZE=$(identify -format '%w %h' "$WORK/picture.png")
  awk -v s="$SIZE" 'BEGIN { split(s, d, " "); r = d[1] / d[2] * 3 / 4; exit !(r > 0.96 && r < 1.04) }' ||
    { WHY="$1: the picture is $SIZE, not 4:3 within 4 %"; return 1; }
  "$ROW_PHASES" "$WORK/picture.png" 3 > "$WORK/phases" || { WHY="$1: the capture could not be read"; return 1; }
  OFF=$(awk '$1 == "off" { print $2 }' "$WORK/phases")
  [ "$OFF" -le 640 ] || { WHY="$1: $OFF of the 64,000 pixels are off their row's phase"; return 1; }
  local phases; phases=$(awk '$1 != "off" { print $2 }' "$WORK/phases" | sort -u | tr '\n' ' ')
  [ "$(wc -w <<<"$phases")" = 1 ] && [ "$phases" != "- " ] || { WHY="$1: the rows are not at one phase: $phases"; return 1; }
}

# 1. The pixel mode, exact, re-fitted exactly when the window is resized, a key.
run_in_window "$PROGRAM_RUN"
wait_for 20 rings_showing || fail "no rings in more than 60 colours"
wait_for 10 moving || fail "the colours do not move"
# (A capture may catch a frame half drawn: it is taken again.)
wait_for 10 exact exact || fail "$WHY"
echo "exact ($SIZE, $OFF off): PASS"
before=$SIZE
xdotool windowsize "$SHOT_WINDOW" 500 400
refitted() { exact resized && [ "$SIZE" != "$before" ] || { WHY=${WHY:-"resized: still $SIZE"}; return 1; }; }
WHY=""
wait_for 10 refitted || fail "$WHY"
echo "re-fitted ($SIZE, $OFF off): PASS"
xdotool windowfocus "$SHOT_WINDOW" 2>/dev/null
xdotool key x
check_end 0 "a key"
grep -q "terminal: $MODE" "$WORK/stats" || fail "not $MODE: $(cat "$WORK/stats")"
close_window
echo "$MODE, a key: PASS"

# 2. SIGTERM.
run_in_window "$PROGRAM_RUN"
wait_for 20 rings_showing || fail "no rings before SIGTERM"
kill -TERM "$(cat "$WORK/pid")"
check_end 143 "SIGTERM"
close_window
echo "SIGTERM: PASS"

# 3. SIGTERM then SIGCONT, as GNU timeout sends them.
run_in_window "$PROGRAM_RUN"
wait_for 20 rings_showing || fail "no rings before SIGTERM and SIGCONT"
kill -TERM "$(cat "$WORK/pid")"; kill -CONT "$(cat "$WORK/pid")" 2>/dev/null
check_end 143 "SIGTERM then SIGCONT"
close_window
echo "SIGTERM then SIGCONT: PASS"

# 4. SIGTSTP takes the picture away while stopped; SIGCONT draws it again.
run_in_window "$PROGRAM_RUN"
wait_for 20 rings_showing || fail "no rings before the stop"
kill -TSTP "$(cat "$WORK/pid")"
wait_for 5 sh -c "ps -o stat= -p $(cat "$WORK/pid") | grep -q '^T'" || fail "the program did not stop"
wait_for 10 no_picture || fail "stopped: the picture is still on the screen"
kill -CONT "$(cat "$WORK/pid")"
wait_for 20 rings_showing || fail "no rings after SIGCONT"
wait_for 10 moving || fail "the colours do not move after SIGCONT"
xdotool windowfocus "$SHOT_WINDOW" 2>/dev/null
xdotool key x
check_end 0 "SIGTSTP and SIGCONT"
close_window
echo "stop and continue: PASS"

# 5. The terminal closed under it: the program ends.
run_in_window "$PROGRAM_RUN"
wait_for 20 rings_showing || fail "no rings before the terminal is closed"
pid=$(cat "$WORK/pid")
close_window
wait_for 10 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program outlived its terminal"
echo "closed terminal: PASS"
