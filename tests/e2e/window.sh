#!/bin/bash
# WHIRL1 in a real window under Xvfb, started from a terminal: the rings show
# in colour and move, the Pause key holds them until the next key, Shift alone
# leaves it running, a key ends it with 0 and the terminal's modes are as
# before.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need Xvfb xdotool tmux convert compare
start_xvfb

run_in_terminal 100 30 "echo text-before-the-run; env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT DISPLAY=$DISPLAY '$PROGRAM'"
wait_for 15 find_window WHIRL1 || fail "no window titled WHIRL1 appeared"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true

geometry=$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p')
echo "window $WINDOW, $geometry"
w=${geometry%x*}; h=${geometry#*x}
[ $(( w * 3 )) -eq $(( h * 4 )) ] || fail "first size $geometry is not 4:3"

wait_for 15 colourful || fail "the rings are not in colour ($colours colours)"
echo "distinct colours on screen: $colours"
wait_for 10 moving || fail "the colours do not move ($changed pixels changed)"
echo "pixels changed between two screenshots: $changed"

# The Pause key holds the machine: two captures 0.5 s apart are the same;
# the next key ends the hold without ending the program, and the colours move
# again.
xdotool key Pause
sleep 0.3
shot one
sleep 0.5
shot two
held=$(compare -metric AE "$WORK/one.png" "$WORK/two.png" null: 2>&1 | cut -d' ' -f1)
[ "${held%.*}" = 0 ] || fail "paused, $held pixels changed in 0.5 s"
ended && fail "the Pause key ended the program"
xdotool key b
wait_for 10 moving || fail "a key after the Pause key did not resume the colours ($changed pixels changed)"
ended && fail "the key that ended the pause ended the program"
echo "pause: PASS"

# The window's icon is the menu's, at 48 pixels.
command -v xprop >/dev/null && {
  icon=$(xprop -id "$WINDOW" -notype _NET_WM_ICON 2>&1 | head -c 200)
  [[ $icon == *"Icon (48 x 48)"* ]] || fail "no 48-pixel _NET_WM_ICON: $icon"
}

xdotool key shift
xdotool key ctrl
sleep 0.5
ended && fail "Shift or Ctrl alone ended the program"

xdotool key a
ended_with 0 "a key"
# Leaving the graphics mode clears the text screen, as the PC's mode set did.
tm capture-pane -p | grep -q text-before-the-run && fail "the terminal was not cleared at the end"
[ "$(tm display -p '#{cursor_x},#{cursor_y}')" = 0,0 ] || fail "the cursor is not at the top left"
echo "key: PASS"

# Started in the background of a terminal: the terminal is left alone, the
# window shows, and a key in it ends the program. (The shell here ignores
# SIGTTOU for its jobs; an interactive one would not.)
# A key in the window ends the run with 0, the terminal's modes as before.
key_ends_it() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  ended_with 0 "$1: a key in the window"
}

rerun_in_terminal "set -m; env --default-signal=TTOU,TTIN -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT DISPLAY=$DISPLAY '$PROGRAM' & wait \$!"
wait_for 15 find_window WHIRL1 || fail "started in the background, no window appeared"
key_ends_it "started in the background"
echo "background: PASS"

# WHIRL_FULLSCREEN=1 (the menu entries' "Full Screen"): the window covers
# the screen, the picture at 4:3 inside it, and a key still ends it.
rerun_in_terminal "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT WHIRL_FULLSCREEN=1 DISPLAY=$DISPLAY '$PROGRAM' 2> '$WORK/err'"
wait_for 15 find_window WHIRL1 ||
  fail "full screen: no window appeared (exit code '$(exit_code)', $(cat "$WORK/err" 2>&1), tmux: $(tm capture-pane -p 2>&1 | head -5))"
full_size() { [ "$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p')" = 1280x1024 ]; }
wait_for 10 full_size || fail "full screen: the window is $(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p'), not the screen's 1280x1024"
wait_for 15 colourful || fail "full screen: the rings are not in colour ($colours colours)"
key_ends_it "full screen"
echo "full screen: PASS"

# No session bus named or found: none is started for the libraries under the
# window (libdbus's dbus-launch writes under ~/.dbus, and its daemon may
# outlive the run). Whatever still runs with the run's own HOME once it has
# ended was left by it, and is ended here, by its id. On an X server of its
# own: a bus started for an earlier run is registered on its display, and
# would be found there.
kill "$XVFB_PID"
start_xvfb
mkdir -m 700 "$WORK/home" "$WORK/no-bus"
rerun_in_terminal "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT -u DBUS_SESSION_BUS_ADDRESS HOME='$WORK/home' XDG_RUNTIME_DIR='$WORK/no-bus' DISPLAY=$DISPLAY '$PROGRAM'"
wait_for 15 find_window WHIRL1 || fail "no session bus: no window appeared"
wait_for 15 colourful || fail "no session bus: the rings are not in colour ($colours colours)"
key_ends_it "no session bus"
left=()
for p in /proc/[0-9]*; do
  grep -qzxF "HOME=$WORK/home" "$p/environ" 2>/dev/null && left+=("${p#/proc/}")
done
if [ ${#left[@]} -gt 0 ]; then
  what=$(ps -o pid=,args= -p "$(IFS=,; echo "${left[*]}")")
  kill "${left[@]}" 2>/dev/null
  fail "no session bus: the run left processes behind: $what"
fi
[ ! -e "$WORK/home/.dbus" ] || fail "no session bus: the run wrote $(find "$WORK/home/.dbus" | tr '\n' ' ')"
echo "no session bus: PASS"

# Started with no input at all: from a desktop launcher (GLib gives
# /dev/null), by nohup (an unreadable descriptor), in the background of a
# script (/dev/null). The window's keys are its only keys: it runs on until
# one comes, and the terminal it was started from is as before. The menu
# entry's warning was accepted before, in a state folder of the test's own
# (first_run_warning.sh tests it).
mkdir -p "$WORK/bin" "$WORK/state/whirl"
echo accepted > "$WORK/state/whirl/flash-warning-accepted"
cat > "$WORK/bin/whirl1" <<WRAPPER
#!/bin/sh
env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT '$PROGRAM'
echo \$? > '$WORK/program.rc'
WRAPPER
chmod +x "$WORK/bin/whirl1"
program_ended() { [ -s "$WORK/program.rc" ]; }
launchers=(
  "gio launch '$(dirname "$0")/../../packaging/whirl1.desktop'; until [ -s '$WORK/program.rc' ]; do sleep 0.1; done"
  "nohup whirl1"
  "bash -c 'whirl1 & wait'"
)
for launcher in "${launchers[@]}"; do
  [[ $launcher == gio* ]] && ! command -v gio >/dev/null && { echo "no gio: skipped"; continue; }
  tm kill-server 2>/dev/null
  rm -f "$WORK/rc" "$WORK/stty.after" "$WORK/program.rc"
  run_in_terminal 100 30 "cd '$WORK'; export PATH='$WORK/bin':\$PATH DISPLAY=$DISPLAY XDG_STATE_HOME='$WORK/state'; $launcher"
  wait_for 15 find_window WHIRL1 || fail "$launcher: no window appeared"
  sleep 1
  program_ended && fail "$launcher: the program ended by itself with $(cat "$WORK/program.rc")"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  wait_for 10 program_ended || fail "$launcher: a key in the window did not end it"
  [ "$(cat "$WORK/program.rc")" = 0 ] || fail "$launcher: exit code $(cat "$WORK/program.rc"), not 0"
  wait_for 5 ended || fail "$launcher: the launching shell did not go on"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$launcher: terminal modes differ after the run"
  echo "$launcher: PASS"
done

# A fresh run whose window is found showing the rings; with `paused`, the
# Pause key then holds it.
start_run() {
  rerun_in_terminal "env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT DISPLAY=$DISPLAY '$PROGRAM' 2> '$WORK/err'"
  wait_for 15 find_window WHIRL1 || fail "$1: no window"
  wait_for 15 colourful || fail "$1: no picture"
  if [ "${2:-}" = paused ]; then
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool key Pause
    sleep 0.3
  fi
}
# The window's end, held by the Pause key or not, ends the program as ever.
for hold in running paused; do
  # Another client destroys the window (xdotool windowclose): the end of a
  # closed window, with no X error report, and the terminal back.
  start_run "window destroyed, $hold" "$hold"
  xdotool windowclose "$WINDOW"
  ended_with 0 "window destroyed, $hold: $(cat "$WORK/err")"
  [ ! -s "$WORK/err" ] || fail "a destroyed window was reported: $(cat "$WORK/err")"
  echo "window destroyed, $hold: PASS"

  # Its connection killed (xdotool windowkill): one line saying so, exit 1.
  start_run "connection killed, $hold" "$hold"
  xdotool windowkill "$WINDOW"
  ended_with 1 "connection killed, $hold: $(cat "$WORK/err")"
  [ "$(cat "$WORK/err")" = "whirl: lost the connection to the X display server" ] || fail "unexpected message: $(cat "$WORK/err")"
  echo "connection killed, $hold: PASS"

  # The X server goes away: one line saying so, exit code 1, the terminal
  # back; then a server of its own again for what follows.
  start_run "X server gone, $hold" "$hold"
  kill "$XVFB_PID"
  XVFB_PID=
  ended_with 1 "X server gone, $hold: $(cat "$WORK/err")"
  [ "$(cat "$WORK/err")" = "whirl: lost the connection to the X display server" ] || fail "unexpected message: $(cat "$WORK/err")"
  echo "X server gone, $hold: PASS"
  start_xvfb
done
