#!/bin/bash
# What the program says as it ends (an unwritable screenshot, WHIRL_STATS) is
# written after the screen is put back, so it is still there to read.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need tmux

run_in_terminal 100 30 "env -u DISPLAY -u WAYLAND_DISPLAY WHIRL_DISPLAY=terminal WHIRL_STATS=1 WHIRL_SCREENSHOT=/nonexistent-dir/shot.png '$PROGRAM'"
shows_picture() { tm capture-pane -p | grep -q '▀'; }
wait_for 10 shows_picture || fail "the picture did not appear"
tm send-keys a
wait_for 10 ended || fail "a key did not end the program"
[ "$(exit_code)" = 1 ] || fail "exit code $(exit_code), not 1"
screen=$(tm capture-pane -p)
grep -q 'cannot write screenshot /nonexistent-dir/shot.png' <<<"$screen" || fail "the screenshot message is not on the screen: $screen"
grep -q 'main-loop passes' <<<"$screen" || fail "the WHIRL_STATS line is not on the screen: $screen"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the run"
echo PASS
