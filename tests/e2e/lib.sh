# Shared helpers for the end-to-end scripts: a private tmux server, a
# private X server, and waiting for conditions instead of sleeping.

# wait_for SECONDS COMMAND...: retries COMMAND every 50 ms until it succeeds.
wait_for() {
  local deadline=$(( $(date +%s%N) + $1 * 1000000000 ))
  shift
  until "$@"; do
    if [ "$(date +%s%N)" -gt "$deadline" ]; then return 1; fi
    sleep 0.05
  done
}

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

fail() { echo "FAIL: $*" >&2; exit 1; }

find_window() {  # TITLE: sets WINDOW to the visible X window of that name
  WINDOW=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$WINDOW" ]
}

# start_xvfb: an X server on a display number it picks itself (-displayfd),
# so that test runs side by side never race for one, its screen
# XVFB_SCREEN (1280x1024x24 unless set); sets DISPLAY. It never
# resets when its last client leaves: a program started in that moment would
# find no display. XVFB_ARGS adds options of the caller's.
start_xvfb() {
  local fifo="$WORK/xvfb.display" n=""
  mkfifo "$fifo"
  # XVFB_LOG: a file for the server's log, each client's connection in it.
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset ${XVFB_ARGS:-} ${XVFB_LOG:+-audit 4} 3>"$fifo" \
    >/dev/null 2>"${XVFB_LOG:-/dev/null}" &
  XVFB_PID=$!
  read -r -t 20 n < "$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || fail "no X server could be started"
  export DISPLAY=":$n"
  # The window under test is the X11 one, even run from a Wayland desktop.
  unset WAYLAND_DISPLAY
  wait_for 10 test -e "/tmp/.X11-unix/X$n" || fail "the X server :$n did not come up"
}

# start_weston: a headless Wayland compositor of its own at scale 2 (weston,
# drawing with pixman so that it can be captured), its socket in a runtime
# folder of its own; sets WESTON_RUNTIME and WESTON_SOCKET. Its headless
# output repaints 16 ms after each frame ends, then waits out the repaint
# window: a window of 16 ms brings it near the 60 Hz it reports. No panel,
# which would cover the top of a window.
# WESTON_BACKEND names another back-end and its options (the X11 one, say).
start_weston() {
  WESTON_RUNTIME="$WORK/runtime"
  WESTON_SOCKET="whirl-e2e-$$"
  mkdir -m 700 "$WESTON_RUNTIME"
  printf '[core]\nrepaint-window=16\n[shell]\npanel-position=none\n' > "$WORK/weston.ini"
  XDG_RUNTIME_DIR="$WESTON_RUNTIME" weston ${WESTON_BACKEND:---backend=headless-backend.so --scale=2} --use-pixman --debug \
    --idle-time=0 --socket="$WESTON_SOCKET" --config="$WORK/weston.ini" > "$WORK/weston.log" 2>&1 &
  WESTON_PID=$!
  wait_for 10 test -S "$WESTON_RUNTIME/$WESTON_SOCKET" || fail "weston did not come up: $(tail -3 "$WORK/weston.log")"
  # Its socket is there before it answers, and the window waits 1 s at most
  # for an answer: on a loaded machine the program would go on without it.
  wait_for 10 answers on_weston || fail "weston does not answer: $(tail -3 "$WORK/weston.log")"
}
# on_weston COMMAND...: runs COMMAND as a client of that compositor.
on_weston() { XDG_RUNTIME_DIR="$WESTON_RUNTIME" WAYLAND_DISPLAY="$WESTON_SOCKET" "$@"; }
# answers COMMAND...: COMMAND (a client's environment) reaches a compositor
# that answers, within 2 s.
answers() { "$@" timeout 2 weston-info > /dev/null 2>&1; }

TMUX_SOCKET="whirl-e2e-$$"
tm() { tmux -L "$TMUX_SOCKET" "$@"; }

cleanup() {
  tm kill-server 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "${WESTON_PID:-}" ] && kill "$WESTON_PID" 2>/dev/null
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
}
trap cleanup EXIT

WORK=$(mktemp -d)

# run_in_terminal COLS ROWS COMMAND: runs COMMAND in a fresh tmux pane whose
# shell records the terminal modes before and after and the exit code.
run_in_terminal() {
  local cols=$1 rows=$2
  shift 2
  cat > "$WORK/run.sh" <<SCRIPT
stty -g > "$WORK/stty.before"
$*
rc=\$?
stty -g > "$WORK/stty.after"
echo \$rc > "$WORK/rc"
exec sleep 600
SCRIPT
  # A server still exiting (a rerun's kill-server just before) fails the
  # new session with "server exited unexpectedly": try again on a new one.
  local try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    tm new-session -d -x "$cols" -y "$rows" "bash $WORK/run.sh" 2>/dev/null && return 0
    sleep 0.2
  done
  tm new-session -d -x "$cols" -y "$rows" "bash $WORK/run.sh"
}

exit_code() { cat "$WORK/rc" 2>/dev/null; }
ended() { [ -s "$WORK/rc" ]; }

# rerun_in_terminal COMMAND: run_in_terminal 100 30 COMMAND in a fresh tmux
# server, the last run's results gone.
rerun_in_terminal() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc" "$WORK/stty.after"
  run_in_terminal 100 30 "$1"
}

# ended_with CODE WHAT: the run ends within 10 s, with exit code CODE and the
# terminal's modes as they were before it.
ended_with() {
  wait_for 10 ended || fail "$2: the program did not end"
  [ "$(exit_code)" = "$1" ] || fail "$2: exit code $(exit_code), not $1"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$2: terminal modes differ after the run"
}

# Captures of the screen, or of the window SHOT_WINDOW names, and what they show.
# (A capture that hangs, of a window not yet mapped, say, fails after 10 s.)
shot() { timeout 10 import -window "${SHOT_WINDOW:-root}" "$WORK/$1.png"; }
# At least 100 colours: the rings are there.
colourful() {
  shot one
  colours=$(convert "$WORK/one.png" -unique-colors -format '%w' info:)
  [ "$colours" -gt 100 ]
}
# A second capture differs from the first in over 1,000 pixels: the colours move.
moving() {
  shot two
  # A count of a million or more comes as 1.2e+06: awk reads it whole.
  changed=$(compare -metric AE "$WORK/one.png" "$WORK/two.png" null: 2>&1 | awk '{printf "%d", $1}')
  [ "$changed" -gt 1000 ]
}

# check_phases raster|frame PHASES: a capture's rows as row_phases read them
# ("row steps" lines) show the beam's look, one whole refresh: from row 8
# down each row a step or none on from the one above, never back, and the
# bottom rows 8-14 steps ahead of the top (WHIRL1's pace, 12.4 steps a
# visible scan); or one DAC state a frame, one phase in every row.
check_phases() {
  local up down known odd
  read -r up down known odd <<< "$(awk '$1 >= 8 && $1 <= 191 && $2 != "-" {
      if (have) { d = ($2 - last + 255) % 255; if (d > 127) d -= 255;
                  if (d > 0) up += d; if (d < 0) down += d; if (d > 2 || d < 0) odd++ }
      last = $2; have = 1; n++ }
    END { printf "%d %d %d %d\n", up, down, n, odd }' "$2")"
  echo "$1: $known rows read, $up steps from top to bottom, $down back"
  [ "$known" -ge 150 ] || fail "only $known rows of the $1 capture could be read"
  if [ "$1" = raster ]; then
    [ "$odd" = 0 ] || fail "rows jump back or by more than a step: $(tr '\n' ' ' < "$2")"
    [ "$up" -ge 8 ] && [ "$up" -le 14 ] || fail "the bottom rows are $up steps ahead of the top, not 8-14"
  else
    [ "$up" = 0 ] && [ "$down" = 0 ] || fail "the frame scan-out shows more than one phase"
  fi
  echo "$1: PASS"
}
