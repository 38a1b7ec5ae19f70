#!/bin/bash
# WHIRL1 started as its menu entry starts it (the entry's own Exec= line, no
# terminal, standard input /dev/null), under Xvfb: the first time, the window
# shows the warning of flashing (a few still colours and the warning's text,
# read back in the window's font) until a key, then the rings; the
# acceptance is kept in $XDG_STATE_HOME, and the next start goes straight to
# the rings. Esc at the warning ends with 0 and remembers nothing. The
# warning says how often the colours cycle: WHIRL1's about four times a
# second, WHIRL1B's at the speed just typed (300000: about once a second).
# Usage: first_run_warning.sh WHIRL1 READ_TEXT DESKTOP_ENTRY WHIRL1B
set -u
PROGRAM=$1
READ_TEXT=$2
ENTRY=$3
PROGRAM_B=$4
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool convert compare
start_xvfb

# The entry's command, its program this build's.
exec_line=$(sed -n 's/^Exec=//p' "$ENTRY" | head -1)
[[ $exec_line == *WHIRL_WARN=1*" whirl1" ]] || fail "the menu entry's Exec= does not ask for the warning: $exec_line"
read -r -a command <<< "${exec_line% whirl1}"
state=$WORK/state
mkdir "$state"  # XDG_STATE_HOME is a folder that exists: only whirl is made in it
PID=
start() {  # as from the menu: no terminal, nothing on standard input
  rm -f "$WORK/rc"
  ( env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT XDG_STATE_HOME="$state" "${command[@]}" "$PROGRAM" \
      < /dev/null > "$WORK/out" 2>&1; echo $? > "$WORK/rc" ) &
  PID=$!
  wait_for 15 find_window WHIRL1 || fail "no window titled WHIRL1 appeared: $(cat "$WORK/out")"
  SHOT_WINDOW=$WINDOW
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
}
accepted=$state/whirl/flash-warning-accepted

# The warning: black, grey, white and the banner's red (and the scaling's
# blends of them at the edges), still, saying what it warns of.
warning_shown() {
  shot warn
  "$READ_TEXT" "$WORK/warn.png" > "$WORK/warn.txt" &&
    grep -q 'WARNING: FLASHING COLOURS' "$WORK/warn.txt" &&
    grep -q 'Press any key to start WHIRL1\.' "$WORK/warn.txt"
}
start
wait_for 10 warning_shown || fail "no warning in the window; it reads: $(cat "$WORK/warn.txt")"
grep -q 'photosensitive epilepsy' "$WORK/warn.txt" || fail "the warning does not say whom it endangers: $(cat "$WORK/warn.txt")"
says() { tr '\n' ' ' < "$WORK/warn.txt" | tr -s ' ' | grep -q "$1"; }
says 'to colour about four times a second\.' || fail "the warning gives WHIRL1 no rate of four a second: $(cat "$WORK/warn.txt")"
colours=$(convert "$WORK/warn.png" -unique-colors -format '%w' info:)
main=$(convert "$WORK/warn.png" -format %c histogram:info:- |
  awk '/#000000|#AAAAAA|#AA0000|#FFFFFF/ { n += $1 } { all += $1 } END { printf "%d", 100 * n / all }')
[ "$colours" -le 32 ] && [ "$main" -ge 95 ] || fail "the warning has $colours colours, $main% of it the four of its text"
sleep 1
shot still
[ "$(compare -metric AE "$WORK/warn.png" "$WORK/still.png" null: 2>&1 | cut -d' ' -f1)" = 0 ] ||
  fail "the warning changes while it waits"
[ -e "$accepted" ] && fail "accepted before any key"
ended && fail "the program ended at the warning by itself"
echo "warning, $colours colours: PASS"

# Shift alone is no answer; a key starts the rings, and is no key of theirs.
xdotool key shift
sleep 0.3
warning_shown || fail "Shift alone left the warning"
xdotool key b
wait_for 15 colourful || fail "after a key, the rings are not in colour ($colours colours)"
wait_for 10 moving || fail "after a key, the colours do not move"
[ -f "$accepted" ] || fail "the acceptance was not kept in $accepted"
ended && fail "the key that accepted the warning ended the program"
xdotool key a
wait_for 10 ended || fail "a key did not end the program"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc"), not 0"
echo "accepted, then the rings: PASS"

# The second start: the rings at once.
start
wait_for 15 colourful || fail "the second start shows no rings ($colours colours)"
"$READ_TEXT" "$WORK/one.png" | grep -q WARNING && fail "the second start shows the warning again"
xdotool key a
wait_for 10 ended || fail "a key did not end the second run"
echo "no warning the second time: PASS"

# Declined: Esc ends the program with 0, and nothing is kept.
rm -rf "$state"
start
wait_for 10 warning_shown || fail "no warning after the acceptance was forgotten"
xdotool key Escape
wait_for 10 ended || fail "Esc at the warning did not end the program"
[ "$(cat "$WORK/rc")" = 0 ] || fail "Esc at the warning: exit code $(cat "$WORK/rc"), not 0"
[ -e "$accepted" ] && fail "Esc at the warning kept an acceptance"
echo "declined with Esc: PASS"

# WHIRL1B, its speed given on standard input: the rate of that speed.
rm -rf "$state"
rm -f "$WORK/rc"
( printf '300000\n' | env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT -u WHIRL_PACE WHIRL_WARN=1 XDG_STATE_HOME="$state" \
    "$PROGRAM_B" > "$WORK/out" 2>&1; echo $? > "$WORK/rc" ) &
wait_for 15 find_window WHIRL1B || fail "no window titled WHIRL1B appeared: $(cat "$WORK/out")"
SHOT_WINDOW=$WINDOW
b_warning_shown() {
  shot warn
  "$READ_TEXT" "$WORK/warn.png" > "$WORK/warn.txt" && grep -q 'Press any key to start WHIRL1B\.' "$WORK/warn.txt"
}
wait_for 10 b_warning_shown || fail "WHIRL1B shows no warning; it reads: $(cat "$WORK/warn.txt")"
says 'to colour about once a second\.' || fail "WHIRL1B at 300000 is not said to cycle once a second: $(cat "$WORK/warn.txt")"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key Escape
wait_for 10 ended || fail "Esc at WHIRL1B's warning did not end it"
echo "WHIRL1B's rate at 300000: PASS"
