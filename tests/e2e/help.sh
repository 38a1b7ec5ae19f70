#!/bin/bash
# --help, -h and --version, run from a terminal with an X display there:
# the usage text or the version on standard output and exit code 0, quickly,
# with no connection to the display and the terminal's modes as before.
# Other arguments change nothing.
set -u
PROGRAM=$1    # whirl1
PROGRAM_B=$2  # whirl1b
. "$(dirname "$0")/lib.sh"
need Xvfb tmux xdpyinfo
XVFB_LOG="$WORK/xvfb.log"
start_xvfb

connections() { grep -c ' connected ' "$XVFB_LOG"; }

while IFS='|' read -r program args want; do
  rerun_in_terminal "env -u WHIRL_DISPLAY -u WAYLAND_DISPLAY DISPLAY=$DISPLAY bash -c 't=\$(date +%s%N); \"\$0\" \"\$@\" > $WORK/out; r=\$?; echo \$(( (\$(date +%s%N) - t) / 1000000 )) > $WORK/ms; exit \$r' '$program' $args"
  ended_with 0 "$args"
  head -1 "$WORK/out" | grep -qF -- "$want" || fail "$args: standard output begins \"$(head -1 "$WORK/out")\", not \"$want\""
  [ "$(connections)" = 0 ] || fail "$args: the program connected to the X display"
  ms=$(cat "$WORK/ms")
  # Far below any window's start; the figure itself is the point.
  [ "$ms" -lt 2000 ] || fail "$args: took $ms ms"
  echo "$(basename "$program") $args: exit 0 in $ms ms, no connection to the display"
done <<CASES
$PROGRAM|--help|Usage: whirl1 
$PROGRAM|-h|Usage: whirl1 
$PROGRAM_B|--version|whirl1b (whirl) 
$PROGRAM_B|--help|Usage: whirl1b 
$PROGRAM|some-word --version|whirl1 (whirl) 
CASES

# Any other argument is ignored: the run and its picture are as without it.
printf x | WHIRL_DISPLAY=headless WHIRL_SCREENSHOT="$WORK/plain.png" "$PROGRAM" || fail "a plain run failed"
printf x | WHIRL_DISPLAY=headless WHIRL_SCREENSHOT="$WORK/with.png" "$PROGRAM" -s --helpful /p -x ||
  fail "a run with other arguments failed"
cmp -s "$WORK/plain.png" "$WORK/with.png" || fail "other arguments changed the picture"

# The server's log does show a client that connects.
xdpyinfo > /dev/null
wait_for 5 grep -q ' connected ' "$XVFB_LOG" || fail "the X server's log shows no connection at all"
echo "PASS"
