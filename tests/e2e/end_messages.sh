#!/bin/bash
# What the program says as it ends (an unwritable screenshot, every WHIRL_STATS
# line) is written after the screen is put back, so it is still there to
# read, below what the shell showed before the run, which is left as it was.
# A screenshot named at a FIFO is refused at once: no hang in the picture.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need tmux

shows_picture() { tm capture-pane -p | grep -q '▀'; }
# run_to_a_key WHAT COMMAND: COMMAND in a fresh terminal, its picture shown,
# then a key: it ends with 1, the terminal's modes as before; sets `screen`
# to what the terminal shows then.
run_to_a_key() {
  rerun_in_terminal "$2"
  wait_for 10 shows_picture || fail "$1: the picture did not appear"
  sleep 0.3  # a few frames, which the frames' statistics line needs
  tm send-keys a
  ended_with 1 "$1"
  screen=$(tm capture-pane -p)
}

run_to_a_key "an unwritable screenshot" "echo the shell said this before; env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=terminal WHIRL_STATS=1 WHIRL_SCREENSHOT=/nonexistent-dir/shot.png '$PROGRAM'"
grep -q 'cannot write screenshot /nonexistent-dir/shot.png' <<<"$screen" || fail "the screenshot message is not on the screen: $screen"
for line in 'the shell said this before' 'display opened at' 'frames presented' 'main-loop passes'; do
  grep -q "$line" <<<"$screen" || fail "'$line' is not on the screen after the run: $screen"
done

mkfifo "$WORK/shot.png"
run_to_a_key "a screenshot at a FIFO" "env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=terminal WHIRL_SCREENSHOT='$WORK/shot.png' '$PROGRAM'"
grep -q "cannot write screenshot $WORK/shot.png: it is a FIFO" <<<"$screen" || fail "no refusal on the screen: $screen"
[ "$(tm display-message -p '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ -p "$WORK/shot.png" ] || fail "the FIFO was replaced"
echo PASS
