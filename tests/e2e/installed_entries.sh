#!/usr/bin/env bash
# The menu entries of `cmake --install --prefix DIR` start DIR/bin's programs
# by their full paths: WHIRL1's entry, launched as a desktop launches it
# (gio launch) with a PATH that lacks DIR/bin, starts the installed WHIRL1.
# The prefix holds a blank, a quote and a dollar, which the entries' Exec=
# must quote and escape. `man whirl` finds the overview page there.
# Usage: installed_entries.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/lib.sh"
BUILD=$1
need cmake gio xdotool Xvfb man

prefix="$WORK/my \"apps\" \$HOME"
cmake --install "$BUILD" --prefix "$prefix" > "$WORK/install.log" 2>&1 || fail "cmake --install failed: $(tail -3 "$WORK/install.log")"

# Every Exec= and TryExec= names the program under the prefix.
for entry in applications/whirl1.desktop applications/whirl1b.desktop applications/screensavers/whirl1.desktop; do
  lines=$(grep -cE '^(Try)?Exec=' "$prefix/share/$entry")
  named=$(grep -E '^(Try)?Exec=' "$prefix/share/$entry" | grep -cE '/bin/whirl1b?"?$')
  [ "$lines" -gt 0 ] && [ "$lines" = "$named" ] || fail "$entry: not every Exec= names the installed program: $(grep Exec "$prefix/share/$entry")"
done

# And `man whirl` finds the overview there.
page=$(MANPATH="$prefix/share/man" man -w whirl 2>&1)
[ "$page" = "$prefix/share/man/man7/whirl.7.gz" ] || fail "man whirl finds $page, not the overview"

start_xvfb
# The warning was accepted before (first_run_warning.sh tests it).
mkdir -p "$WORK/state/whirl"
echo accepted > "$WORK/state/whirl/flash-warning-accepted"
env -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT -u WHIRL_PACE -u WHIRL_FULLSCREEN PATH=/usr/bin:/bin \
  XDG_STATE_HOME="$WORK/state" gio launch "$prefix/share/applications/whirl1.desktop" > "$WORK/gio.log" 2>&1 ||
  fail "gio launch failed: $(cat "$WORK/gio.log")"
wait_for 15 find_window WHIRL1 || fail "no window appeared: $(cat "$WORK/gio.log")"
pid=$(xdotool getwindowpid "$WINDOW")
[ -n "$pid" ] || fail "the window names no process"
stop_program() { kill "$pid" 2>/dev/null; }
trap 'stop_program; cleanup' EXIT
program=$(readlink "/proc/$pid/exe")
[ "$program" = "$prefix/bin/whirl1" ] || fail "the entry started $program, not $prefix/bin/whirl1"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key a
gone() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 10 gone || fail "a key in the window did not end the installed program"
echo "installed entries: PASS"
