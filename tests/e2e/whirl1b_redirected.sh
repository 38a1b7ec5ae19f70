#!/bin/bash
# WHIRL1B with standard input and output redirected: the prompt and messages
# as plain text, the lines read byte by byte (LF, CR and CR LF end a line),
# a Ctrl-C byte breaks, and the end of the input while a line is awaited is a
# run-time error.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
export WHIRL_DISPLAY=headless

PROMPT='Enter speed value: (300000 works good for my P3-850mhz machine'

# run INPUT EXPECTED_RC: feeds INPUT (printf format) to the program.
run() {
  printf "$1" | timeout 20 "$PROGRAM" > "$WORK/out" 2> "$WORK/err"
  local rc=$?
  [ "$rc" = "$2" ] || fail "input '$1': exit code $rc, not $2; stderr: $(cat "$WORK/err")"
}
output_is() {
  printf '%s\n' "$@" > "$WORK/want"
  cmp -s "$WORK/want" "$WORK/out" || { diff "$WORK/want" "$WORK/out" >&2; fail "unexpected output"; }
  grep -q $'\e' "$WORK/out" && fail "escape sequences in redirected output"
}

run '40000%%\n7\n' 0
output_is "$PROMPT" "? 40000%" "" "Type mismatch" "Redo from start" "? 7"
[ -s "$WORK/err" ] && fail "stderr not empty: $(cat "$WORK/err")"

run '12abc\r\n&H10\r\n' 0
output_is "$PROMPT" "? 12abc" "" "Redo from start" "? &H10"

run '2147483648\r-5\n' 0
output_is "$PROMPT" "? 2147483648" "" "Overflow" "Redo from start" "? -5"

# Bytes keep their editing meaning: BS deletes, ESC erases the line.
run '19\b2\n' 0
output_is "$PROMPT" "? 12"
run 'junk\0335\n' 0
output_is "$PROMPT" "? 5"

# A break with the pause skipped writes nothing after "*Break*".
run '12\003' 0
printf '%s\n%s' "$PROMPT" "? 12*Break*" > "$WORK/want"
cmp -s "$WORK/want" "$WORK/out" || { od -c "$WORK/out" | tail -3 >&2; fail "bytes after a break: not just '*Break*'"; }

# UTF-8 in, UTF-8 out: the line's characters are the PC's, shown as such.
run 'é\n7\n' 0
output_is "$PROMPT" "? é" "" "Redo from start" "? 7"

# On a live pipe a CR ends the line at once; the LF after it, however late,
# is still part of that line end and not the key that ends the program.
(printf '7\r'; sleep 1.5; printf '\n'; sleep 1; printf x) | timeout 20 "$PROGRAM" > "$WORK/out" 2> "$WORK/err" &
wait_for 1 grep -qx '? 7' "$WORK/out" || fail "a line ended by CR was not accepted while the pipe stayed open"
started=$(date +%s%N)
wait
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
output_is "$PROMPT" "? 7"
[ "$elapsed_ms" -ge 1800 ] || fail "the program ended ${elapsed_ms} ms after the line: the LF of its CR LF was taken as a key"

run '12' 255
grep -q '^Unprintable error in module WHIRL1B  at address ' "$WORK/err" || fail "no error report: $(cat "$WORK/err")"
grep -q 'Hit any key' "$WORK/err" && fail "paused with redirected input"
run '' 255
echo "PASS"
