#!/bin/bash
# WAYLAND_DISPLAY naming something that accepts the connection and never
# answers: a silent listener, one that sends random bytes, and a stopped
# weston. Each gives, within 2 s and with one line saying why, the X11
# window where DISPLAY is set, or the no-display message and 255 where it is
# not. From a terminal, a key during the wait ends the program with 0, the
# terminal's modes as before.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need python3 weston Xvfb xdotool tmux
# The stopped compositor is let go on again, so that it can end.
LISTENERS=()
trap '[ -n "${WESTON_PID:-}" ] && kill -CONT "$WESTON_PID" 2>/dev/null; kill "${LISTENERS[@]}" 2>/dev/null; cleanup' EXIT

start_xvfb
X11=$DISPLAY
start_weston  # its runtime folder holds the listeners' sockets too

# listen silent|random NAME: a listener at NAME in the runtime folder that
# accepts and keeps every connection, answering nothing or 4 KB of random
# bytes.
listen() {
  python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
    if sys.argv[2] == "random":
        c.sendall(os.urandom(4096))
' "$WESTON_RUNTIME/$2" "$1" &
  LISTENERS+=($!)
  wait_for 5 test -S "$WESTON_RUNTIME/$2" || fail "the $1 listener did not come up"
}
listen silent silent-socket
listen random random-socket
kill -STOP "$WESTON_PID"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
RUN="env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT -u DISPLAY XDG_RUNTIME_DIR=$WESTON_RUNTIME"
LINE_END="gave no answer within 1 s: going on without it"

#    what                socket          DISPLAY
while read -r what socket display; do
  [ "$display" = - ] && display=
  rm -f "$WORK/err" "$WORK/rc"
  start=$(now_ms)
  if [ -n "$display" ]; then
    $RUN WAYLAND_DISPLAY="$socket" DISPLAY="$display" "$PROGRAM" < /dev/null > /dev/null 2> "$WORK/err" &
    pid=$!
    wait_for 5 find_window WHIRL1 || fail "$what, DISPLAY set: no X11 window: $(cat "$WORK/err")"
    took=$(( $(now_ms) - start ))
    kill -TERM "$pid"
    wait "$pid"
  else
    $RUN WAYLAND_DISPLAY="$socket" timeout 10 "$PROGRAM" < /dev/null > /dev/null 2> "$WORK/err"
    rc=$?
    took=$(( $(now_ms) - start ))
    [ "$rc" = 255 ] || fail "$what, no DISPLAY: exit code $rc, not 255: $(cat "$WORK/err")"
    grep -q "^whirl: no display: no Wayland window: no answer from the compositor within 1 s; no window: DISPLAY is not set" \
      "$WORK/err" || fail "$what, no DISPLAY: $(cat "$WORK/err")"
  fi
  [ "$(head -1 "$WORK/err")" = "whirl: the Wayland compositor at WAYLAND_DISPLAY=$socket $LINE_END" ] ||
    fail "$what: the first line is not the compositor's silence: $(cat "$WORK/err")"
  [ "$took" -lt 2000 ] || fail "$what: $took ms to go on without the compositor"
  echo "$what, DISPLAY ${display:-unset}: ${took} ms: PASS"
done <<TABLE
silent-listener   silent-socket   $X11
silent-listener   silent-socket   -
random-bytes      random-socket   $X11
random-bytes      random-socket   -
stopped-weston    $WESTON_SOCKET  $X11
stopped-weston    $WESTON_SOCKET  -
TABLE

# From a terminal: a key in the wait ends it, and the program, with 0, well
# before the wait's bound.
rerun_in_terminal "$RUN WAYLAND_DISPLAY=silent-socket DISPLAY=$X11 '$PROGRAM' 2> '$WORK/err'"
sleep 0.3
start=$(now_ms)
tm send-keys a
ended_with 0 "a key in the wait"
took=$(( $(now_ms) - start ))
[ "$took" -lt 900 ] || fail "a key in the wait: $took ms to end"
echo "a key in the wait: ended in $took ms: PASS"
