#!/bin/bash
# What the program says as it ends (an unwritable screenshot, every WHIRL_STATS
# line) is written after the screen is put back, so it is still there to
# read, below what the shell showed before the run, which is left as it was.
# A screenshot named at a FIFO is refused at once: no hang in the picture.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need tmux

run_in_terminal 100 30 "echo the shell said this before; env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=terminal WHIRL_STATS=1 WHIRL_SCREENSHOT=/nonexistent-dir/shot.png '$PROGRAM'"
shows_picture() { tm capture-pane -p | grep -q '▀'; }
wait_for 10 shows_picture || fail "the picture did not appear"
tm send-keys a
wait_for 10 ended || fail "a key did not end the program"
[ "$(exit_code)" = 1 ] || fail "exit code $(exit_code), not 1"
screen=$(tm capture-pane -p)
grep -q 'cannot write screenshot /nonexistent-dir/shot.png' <<<"$screen" || fail "the screenshot message is not on the screen: $screen"
for line in 'the shell said this before' 'display opened at' 'frames presented' 'main-loop passes'; do
  grep -q "$line" <<<"$screen" || fail "'$line' is not on the screen after the run: $screen"
done
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the run"

tm kill-server
rm -f "$WORK/rc" "$WORK/stty.before" "$WORK/stty.after"
mkfifo "$WORK/shot.png"
run_in_terminal 100 30 "env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=terminal WHIRL_SCREENSHOT='$WORK/shot.png' '$PROGRAM'"
wait_for 10 shows_picture || fail "the picture did not appear"
tm send-keys a
wait_for 10 ended || fail "a screenshot at a FIFO kept the program from ending"
[ "$(exit_code)" = 1 ] || fail "exit code $(exit_code), not 1, for a screenshot at a FIFO"
screen=$(tm capture-pane -p)
grep -q "cannot write screenshot $WORK/shot.png: it is a FIFO" <<<"$screen" || fail "no refusal on the screen: $screen"
[ "$(tm display-message -p '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ -p "$WORK/shot.png" ] || fail "the FIFO was replaced"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the FIFO run"
echo PASS
