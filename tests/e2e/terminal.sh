#!/bin/bash
# WHIRL1 in a terminal with no display server: the rings show in colour at
# 4:3, re-fit when the terminal is resized, and a key (or SIGTERM) puts the
# terminal back exactly as it was: modes, main screen, visible cursor.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need tmux awk
export LANG=C.UTF-8

NO_DISPLAY="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u WHIRL_DISPLAY -u WHIRL_SCREENSHOT"

pane() { tm display-message -p "$1"; }
capture() { tm capture-pane -p -e -N; }

# For every screen row: the first and last column whose cell has a colour of
# its own (an upper half block or a background colour), or "-" for none.
# tmux carries the attributes from one line to the next, so does this.
extent() {
  capture | sed 's/\xe2\x96\x80/#/g' | LC_ALL=C awk '
    BEGIN { bg = 0 }
    {
      line = $0; col = 0; first = -1; last = -1
      while (length(line) > 0) {
        if (substr(line, 1, 2) == "\033[") {
          end = index(line, "m")
          n = split(substr(line, 3, end - 3), p, ";")
          for (i = 1; i <= n; i++) {
            if (p[i] == "" || p[i] == 0 || p[i] == 49) bg = 0
            else if (p[i] == 48) { bg = 1; i += (p[i + 1] == 5) ? 2 : 4 }
            else if (p[i] == 38) i += (p[i + 1] == 5) ? 2 : 4
          }
          line = substr(line, end + 1)
          continue
        }
        c = substr(line, 1, 1); line = substr(line, 2)
        if (c == "#" || bg) { if (first < 0) first = col; last = col }
        col++
      }
      print (first < 0 ? "-" : first " " last)
    }'
}

# expect_fit COLS ROWS LEFT TOP PCOLS PROWS: the picture fills exactly rows
# TOP.. and columns LEFT.. of a COLS x ROWS terminal, and nothing else.
fit_is() {
  local rows=$2 left=$3 top=$4 pcols=$5 prows=$6 want got
  want=$(for ((r = 0; r < rows; r++)); do
    if ((r >= top && r < top + prows)); then echo "$left $((left + pcols - 1))"; else echo "-"; fi
  done)
  got=$(extent)
  [ "$got" = "$want" ]
}

colours() { capture | grep -o '\[[34]8;[25];[0-9;]*' | sort -u | wc -l; }
showing() { [ "$(pane '#{alternate_on}#{cursor_flag}')" = 10 ] && [ "$(colours)" -gt 20 ]; }
restored() { [ "$(pane '#{alternate_on}#{cursor_flag}')" = 01 ] && ! capture | grep -q $'\xe2\x96\x80'; }

check_restored() {
  [ "$(exit_code)" = "$1" ] || fail "exit code $(exit_code), not $1"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes differ after the run"
  wait_for 5 restored || fail "alternate screen or hidden cursor left behind: $(pane '#{alternate_on}#{cursor_flag}')"
}

# 1. 24-bit colour, a re-fit on resize, a key.
run_in_terminal 120 40 "$NO_DISPLAY COLORTERM=truecolor '$PROGRAM'"
wait_for 10 showing || fail "no coloured picture on the alternate screen"
capture | grep -q '\[48;2;' || fail "24-bit colour was not used"
echo "distinct colour sequences on screen: $(colours)"
wait_for 5 fit_is 120 40 6 0 107 40 || { extent | sort | uniq -c; fail "picture does not fill 120 x 40 at 4:3"; }
tm resize-window -x 80 -y 24
wait_for 5 fit_is 80 24 8 0 64 24 || { extent | sort | uniq -c; fail "picture not re-fitted to 80 x 24"; }
tm resize-window -x 100 -y 60
wait_for 5 fit_is 100 60 0 11 100 38 || { extent | sort | uniq -c; fail "picture not re-fitted to 100 x 60"; }
tm send-keys x
wait_for 10 ended || fail "a key did not end the program"
check_restored 0
echo "key: PASS"

# 2. The 256-colour fallback, and SIGTERM.
tm kill-server
rm -f "$WORK/rc" "$WORK/pid" "$WORK/stty.after"
run_in_terminal 120 40 "sh -c 'echo \$\$ > \"$WORK/pid\"; exec $NO_DISPLAY TERM=xterm-256color COLORTERM= \"$PROGRAM\"'"
wait_for 10 showing || fail "no coloured picture after the fallback to 256 colours"
capture | grep -q '\[48;5;' || fail "the 256-colour palette was not used"
kill -TERM "$(cat "$WORK/pid")"
wait_for 10 ended || fail "SIGTERM did not end the program"
check_restored 143
echo "SIGTERM: PASS"
