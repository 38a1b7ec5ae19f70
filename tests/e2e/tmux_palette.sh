#!/bin/bash
# WHIRL1 in tmux: palette mode is chosen exactly when tmux answers for its
# palette; either way the picture shows, and afterwards the pane's palette is
# as it was, also when palette mode is forced on it (WHIRL_TERMINAL=palette).
# Without palette mode, 24-bit colour exactly when tmux says its client's
# terminal has it (tmux, here, the outer one, does).
# The pane's palette is seen from outside: its client is attached in a pane
# of a second tmux server, which records the colours the client draws.
set -u
PROGRAM=$1
. "$(dirname "$0")/lib.sh"
need tmux
export LANG=C.UTF-8

INNER="whirl-e2e-in-$$"
inner() { tmux -L "$INNER" -f /dev/null "$@"; }
trap 'inner kill-server 2>/dev/null; cleanup' EXIT

CELLS='\033[48;5;16m    \033[48;5;100m    \033[48;5;200m    \033[0m'
# The outer pane's first line as the inner client drew it: its colour sequences.
# A trailing return to the default colours is dropped: it colours only blanks
# the capture trims, and it is there or not by how tmux last drew the line
# (a whole-pane redraw, as after the alternate screen is left, ends each line
# with it and an erase; the clear and cells sent on their own do not).
seen_cells() {
  tm capture-pane -p -e | head -1 | sed -E $'s/(\e\\[(0|39|49)?m)+$//' |
    grep -o $'\e\\[[0-9;]*m' | tr -d '\033' | tr '\n' ' '
}

# run_in_inner COMMAND: in the inner pane, first the answer tmux gives to a
# palette query (ended by its device attributes), then the cells, then
# COMMAND, then the cells again; modes before and after, the exit code.
run_in_inner() {
  cat > "$WORK/run.sh" <<SCRIPT
saved=\$(stty -g)
stty raw -echo
printf '\033]4;16;?\033\\\\\033[c'
reply=""
while IFS= read -r -s -n1 -t 2 ch; do
  reply="\$reply\$ch"
  case "\$reply" in *$'\e'\[\?*c) break ;; esac
done
stty "\$saved"
printf '%s' "\$reply" > "$WORK/reply"
printf '\033[H\033[2J$CELLS'
sleep 0.5
touch "$WORK/before"
while [ ! -e "$WORK/go" ]; do sleep 0.05; done
stty -g > "$WORK/stty.before"
$*
echo \$? > "$WORK/rc"
stty -g > "$WORK/stty.after"
printf '\033[H\033[2J$CELLS'
sleep 0.5
touch "$WORK/after"
exec sleep 600
SCRIPT
  rm -f "$WORK/reply" "$WORK/before" "$WORK/after" "$WORK/go" "$WORK/rc" "$WORK/stats" "$WORK/pid"
  inner new-session -d -s s -x 120 -y 40 "bash $WORK/run.sh"
  tm new-session -d -x 120 -y 41 "env TERM=xterm-256color tmux -L $INNER attach -t s"
}
cells_are() { [ "$(seen_cells)" = "$1" ]; }
showing() {
  [ "$(inner display-message -p '#{alternate_on}')" = 1 ] &&
    [ "$(inner capture-pane -p -e | grep -oE '\[48;(5;[0-9]*|2;[0-9]*;[0-9]*;[0-9]*)' | sort -u | wc -l)" -gt 20 ]
}

check_run() {
  local label=$1 want_palette=$2
  wait_for 10 test -e "$WORK/before" || fail "$label: the pane did not start"
  local before; before=$(seen_cells)
  [ -n "$before" ] || fail "$label: the cells are not seen outside"
  touch "$WORK/go"
  wait_for 10 showing || fail "$label: no picture"
  features=$(inner display-message -p '#{client_termfeatures}')
  inner send-keys x
  wait_for 10 test -e "$WORK/after" || fail "$label: a key did not end the program"
  [ "$(cat "$WORK/rc")" = 0 ] || fail "$label: exit code $(cat "$WORK/rc")"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$label: terminal modes differ after the run"
  grep -q 'terminal: palette mode' "$WORK/stats"
  local got=$?
  [ "$want_palette" = yes ] && [ $got != 0 ] && fail "$label: not palette mode: $(cat "$WORK/stats")"
  [ "$want_palette" = no ] && [ $got = 0 ] && fail "$label: palette mode, though tmux did not answer for its palette"
  wait_for 5 cells_are "$before" ||
    fail "$label: the pane's palette changed: $before became $(seen_cells)"
  inner kill-server 2>/dev/null; tm kill-server 2>/dev/null
}

RUN="env -u DISPLAY -u WAYLAND_DISPLAY -u WHIRL_TERMINAL -u COLORTERM WHIRL_DISPLAY=terminal WHIRL_STATS=1"

# 1. The automatic choice, by what tmux answers.
run_in_inner "$RUN '$PROGRAM' 2> '$WORK/stats'"
wait_for 10 test -e "$WORK/before" || fail "the pane did not start"
if grep -q $'\e\\]4;16;' "$WORK/reply"; then answered=yes; else answered=no; fi
echo "tmux answers for its palette: $answered ($(od -An -c "$WORK/reply" | tr -s ' ' | head -c 80))"
check_run "automatic" "$answered"
if [ "$answered" = no ]; then
  case ",$features," in *,RGB,*) colours="24-bit colour" ;; *) colours="256 colours" ;; esac
  grep -q "terminal: $colours" "$WORK/stats" || fail "automatic: tmux's client has ($features): not $colours: $(cat "$WORK/stats")"
  echo "tmux's client has ($features): $colours"
fi
echo "automatic: PASS"

# 2. Palette mode forced: the pane's palette is put back all the same.
run_in_inner "$RUN WHIRL_TERMINAL=palette '$PROGRAM' 2> '$WORK/stats'"
check_run "forced palette mode" yes
echo "forced palette mode: PASS"
