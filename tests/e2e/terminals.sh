#!/bin/bash
# WHIRL1's terminal display in the terminals Debian ships, each as installed,
# under an X server of its own: terminals.sh PROGRAM ROW_PHASES ROW, ROW
# one name of the table below. The run chooses its mode by itself; the row says
# which it must choose. Then: two captures 0.6 s apart differ; a capture
# shows every picture pixel (pixel modes) or half cell (cell modes) in the
# DAC's colours at its row's phase, at most 1 % off; each way out the row
# names ends with its exit code, and afterwards the terminal's modes
# (stty -g), palette (OSC 4 read back, and cells drawn in entries 16, 100
# and 200 looking as before), graphics state (mode 1070, the colour
# registers, kitty's image), title and screen are as before, and no answer
# is left for the shell to read.
set -u
PROGRAM=$1
ROW_PHASES=$2
ROW=$3
. "$(dirname "$0")/lib.sh"
export LANG=C.UTF-8

# The table: name | the mode WHIRL_STATS names | ways out | a fault of the
# program's not yet mended, if any (the row then fails as "skipped", with
# what went wrong) | command line, {RUN} the shell script the terminal
# runs. Facts measured here, under Xvfb, on Debian 12's packages, are noted
# above each row.
#
# Ways out: key (a key, 0), resize (the picture re-fitted to a smaller
# window, then a key), term (SIGTERM, 143), termcont (SIGTERM then SIGCONT,
# as GNU timeout sends them), stop (SIGTSTP puts everything back while
# stopped, SIGCONT shows the picture again, then a key), close (the terminal
# closed under the program: it ends), forced-palette (palette mode forced,
# then a key: the palette is put back all the same).
table() {
  cat <<'TABLE'
# Synchronized output (DECRQM 2026): kitty answers 2, VTE 4, xterm, mlterm
# and rxvt-unicode 0; Konsole, alacritty and st give no answer.
#
# xterm 379: XTVERSION "XTerm(379)"; sets XTERM_VERSION and the pixel size
# in TIOCGWINSZ; OSC 4 answered (ended by ST), and a set shows on drawn
# cells once the cursor moves. Its half block needs the X fonts
# (xfonts-base); without them it draws the block as a blank.
xterm | palette mode | key term stop | | xterm -geometry 160x50+0+0 -e {RUN}
# xterm as a VT340 with 256 registers: DA1 lists 4 (sixel); 1070 answered 1;
# redefining a shared register recolours drawn sixel pixels.
vt340 | sixel in shared colour registers | key resize term termcont stop close | | xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry 160x50+0+0 -e {RUN}
# kitty 0.26.5: XTVERSION "kitty(0.26.5)"; an image and an added frame
# (a=f) each answered OK (the frame's with r=2), a frame switch (a=a)
# not at all; 1070 answered 0; no sixel.
kitty | kitty graphics, a frame a DAC state | key resize term termcont stop close | | kitty --config NONE -o remember_window_size=no -o initial_window_width=800 -o initial_window_height=560 {RUN}
# Konsole 22.12: XTVERSION "Konsole 22.12.3"; sets KONSOLE_VERSION=221203
# and the pixel size in TIOCGWINSZ; kitty's image answered OK, but an added
# frame and a frame switch get no answer and show nothing; DA1 lists 4
# (sixel), XTSMGRAPHICS 256 registers, no answer to 1070; OSC 4 answered
# (ended by BEL) but a set is ignored: the entry reads back unchanged and
# drawn cells keep their colour. Its window is mapped only with a title
# (see its profile below).
konsole | 24-bit colour | key term stop | | konsole --separate --nofork --profile whirl --hide-menubar --hide-tabbar -e {RUN}
# foot 1.13 on weston's X11 back-end: XTVERSION "foot(1.13.1)"; DA1 lists 4
# (sixel), 1070 answered 1, XTSMGRAPHICS 1024 registers; the pixel size in
# TIOCGWINSZ. It turns a sixel into pixels as it draws it: redefining a
# register later recolours nothing.
foot | sixel redrawn | key term stop | | env XDG_RUNTIME_DIR="$WESTON_RUNTIME" WAYLAND_DISPLAY="$WESTON_SOCKET" foot --window-size-chars=160x50 {RUN}
# mlterm 3.9: no XTVERSION; sets MLTERM=3.9.0 and the pixel size in
# TIOCGWINSZ; DA1 lists 4 (sixel), 1070 answered 0, XTSMGRAPHICS 1024
# registers; OSC 4 sets (20 in one sequence too) repaint drawn cells. It
# repaints the whole screen after each palette change, a row at a time from
# the top, each row cleared to its white background and then drawn left to
# right: of 20 captures 0.1 s apart 4 caught it so, the rows above at the
# frame's phase, those below at the frame's before (32 or 33 steps back, a
# frame's interval), the row between white in its right margin.
mlterm | palette mode | key term stop | | mlterm --sb=false -g 160x50 -e {RUN}
# xfce4-terminal 1.0 (VTE 0.70): no XTVERSION; sets VTE_VERSION=7006; no
# pixel size in TIOCGWINSZ and no answer to CSI 16 t, but CSI 14 t answers
# the text area's (4;950;1600 for 160 x 50 cells of 10 x 19) and CSI 18 t
# the cells (8;50;160); OSC 4 sets repaint drawn cells. It sets IUTF8 on
# its terminal some 50 ms after the shell starts.
xfce4-terminal | palette mode | key term stop | | xfce4-terminal --disable-server --geometry=160x50 --hide-menubar --hide-toolbar --hide-scrollbar -x {RUN}
# alacritty 0.11: no XTVERSION; sets ALACRITTY_SOCKET, ALACRITTY_LOG and the
# pixel size in TIOCGWINSZ; OSC 4 answered (ended by ST). An OSC 4 of up to
# 7 entries is taken and repaints drawn cells; one of 8 or more (over 16
# parameters) is ignored whole: it is not that drawn cells keep their colour.
alacritty | 24-bit colour | key term stop | | alacritty -o window.dimensions.columns=160 -o window.dimensions.lines=50 -e {RUN}
# st 0.9 (Debian's stterm): no XTVERSION, no variable of its own; the pixel
# size in TIOCGWINSZ; OSC 4 answered (ended by BEL). Of an OSC 4 setting
# several entries only the first is taken; it repaints drawn cells.
stterm | 24-bit colour | key term stop | | stterm -g 160x50 -e {RUN}
# rxvt-unicode 9.30: no XTVERSION and no variable of its own but
# COLORTERM=rxvt-xpm (TERM rxvt-unicode-256color); DA1 "?1;2c"; OSC 4
# answers each ended by a lone ESC; OSC 4 sets (20 in one sequence too)
# repaint drawn cells. 24-bit colour is shown exactly only for a few
# colours: of 200 distinct ones on screen it showed 129 exactly and the
# rest as others near them (135 colours in all); a frame of the picture in
# 24-bit colour showed 51 colours. It repaints the whole screen for each
# OSC 4 entry set, some 3 ms at 160 x 50 (240 entries, palette mode's
# frame, take 0.74 s): its colours are set once each, the cells redrawn.
rxvt-unicode | palette redrawn | key term stop | | urxvt -geometry 160x50 -e {RUN}
# tmux 3.3 in xterm: no answer to OSC 4; it takes any APC string (kitty's
# graphics query too) as the pane's title, shown here as xterm's.
tmux | 24-bit colour | key forced-palette | | xterm -geometry 160x50+0+0 -e tmux -L "$TMUX_SOCKET" -f "$WORK/tmux.conf" new-session {RUN}
TABLE
}

row=$(table | grep -v '^#' | awk -F' [|] ' -v r="$ROW" '$1 == r')
[ -n "$row" ] || fail "no row $ROW in the table"
IFS='|' read -r _ MODE WAYS KNOWN COMMAND <<<"$row"
trim() { local v=${1#"${1%%[! ]*}"}; echo "${v%"${v##*[! ]}"}"; }
MODE=$(trim "$MODE") WAYS=$(trim "$WAYS") KNOWN=$(trim "$KNOWN") COMMAND=$(trim "$COMMAND")
if [ -n "$KNOWN" ]; then
  fail() { echo "FAIL: $* (known: $KNOWN)" >&2; exit 77; }
fi

# The terminal is the command line's first word that is not env or a setting.
terminal=$(for word in $COMMAND; do case $word in env|*=*) ;; *) echo "$word"; break ;; esac; done)
need Xvfb xdotool import convert compare identify python3 "$terminal"
case $COMMAND in *" tmux "*) need tmux ;; esac
case $COMMAND in *WESTON_SOCKET*) need weston ;; esac

# Nothing of the terminal the tests were started from reaches the program:
# the terminals under test set their own.
unset COLORTERM TERM_PROGRAM TERM_PROGRAM_VERSION VTE_VERSION KONSOLE_VERSION KONSOLE_DBUS_SESSION MLTERM \
  ALACRITTY_LOG ALACRITTY_SOCKET ALACRITTY_WINDOW_ID XTERM_VERSION KITTY_WINDOW_ID KITTY_PID TMUX TMUX_PANE WINDOWID
# Each terminal keeps its settings, caches and logs in the test's own folders.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_DATA_HOME="$WORK/data"
export XDG_RUNTIME_DIR="$WORK/xdg-runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Xvfb draws GL in software only: Mesa is kept off any GPU's driver (kitty,
# alacritty and Konsole ran here without it too, with no GPU device), and
# Qt on the X server whatever the desktop the tests started from.
# Mesa's software GL draws with two threads, not one a processor.
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 QT_QPA_PLATFORM=xcb
# A screen that holds the largest of the terminals (mlterm, 1600 x 950).
XVFB_SCREEN=1920x1200x24 start_xvfb
# foot draws no decorations of its own.
mkdir -p "$XDG_CONFIG_HOME/foot"
printf '[csd]\npreferred=none\n' > "$XDG_CONFIG_HOME/foot/foot.ini"
# Konsole's profile: its size in cells, and the title the shell sets in its
# tab's (and so its window's) title. (With a title format of "%w" alone,
# Konsole 22.12 maps no window while the title is empty.)
mkdir -p "$XDG_DATA_HOME/konsole"
printf '[General]\nName=whirl\nParent=FALLBACK/\nTerminalColumns=160\nTerminalRows=50\nLocalTabTitleFormat=Konsole: %%w\n' \
  > "$XDG_DATA_HOME/konsole/whirl.profile"
# tmux shows its pane's title as the terminal's.
printf 'set -g set-titles on\nset -g set-titles-string "#{pane_title}"\nset -g status off\n' > "$WORK/tmux.conf"


# ask.sh FILE: asks the terminal for its palette entries 16, 17, 100, 200
# and 255, mode 1070, its colour registers and kitty's image of the
# program's, ended by device attributes, and records the answers.
cat > "$WORK/ask.sh" <<'SCRIPT'
saved=$(stty -g)
stty raw -echo
printf '\033]4;16;?\033\\\033]4;17;?\033\\\033]4;100;?\033\\\033]4;200;?\033\\\033]4;255;?\033\\'
printf '\033[?1070$p\033[?1;1;0S'
[ -n "$2" ] && printf '%b' "$2"
printf '\033[c'
reply=""
while IFS= read -r -s -n1 -t 2 ch; do
  reply="$reply$ch"
  [[ $reply =~ $'\e'\[\?[0-9\;]*c$ ]] && break
done
stty "$saved"
printf '%s' "$reply" | od -An -c | tr -s ' \n' ' ' > "$1"
SCRIPT
# (Not asked through tmux, which would take it for the pane's title.)
KITTY_ASK='\033_Ga=p,i=7241\033\\'
case $COMMAND in *" tmux "*) KITTY_ASK="" ;; esac
# Cells in palette entries 16, 100 and 200, two lines of ten each.
CELLS='\033[H\033[2J\033[48;5;16m          \033[48;5;100m          \033[48;5;200m          \033[0m\n'
CELLS="$CELLS${CELLS#*2J}"

# A Wayland terminal runs on weston's X11 back-end, which gives it a
# keyboard seat, its output a window on the X server, on black.
case $COMMAND in
  *WESTON_SOCKET*)
    WESTON_RUNTIME="$WORK/weston-runtime" WESTON_SOCKET="whirl-e2e-$$"
    mkdir -m 700 "$WESTON_RUNTIME"
    printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff000000\n' > "$WORK/weston.ini"
    XDG_RUNTIME_DIR="$WESTON_RUNTIME" weston --backend=x11-backend.so --width=1600 --height=1100 --use-pixman \
      --socket="$WESTON_SOCKET" --config="$WORK/weston.ini" > "$WORK/weston.log" 2>&1 &
    WESTON_PID=$!
    wait_for 10 test -S "$WESTON_RUNTIME/$WESTON_SOCKET" || fail "weston did not come up: $(tail -3 "$WORK/weston.log")"
    # Its pointer off its output, where it would show in the captures.
    xdotool mousemove 1900 1190
    ;;
esac

# run COMMAND: the row's terminal running a shell that sets the title,
# records the modes and answers, draws the cells, waits for the test to say
# go, runs COMMAND, records the exit code, the modes, whatever is left to
# read, the answers again, and draws the cells again. Sets TERMINAL_PID and
# SHOT_WINDOW, and captures the screen before the run as cells.before.
RUNS=0
run() {
  RUNS=$((RUNS + 1))
  TITLE="whirl test $ROW $$ $RUNS"
  rm -f "$WORK"/{rc,pid,stats,ready,go,printed,stty.*,answers.*,leftover}
  cat > "$WORK/run.sh" <<SCRIPT
printf '\033]2;%s\007' "$TITLE"
tty > "$WORK/tty"
python3 -c 'import fcntl, struct, termios; print(*struct.unpack("4H", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' > "$WORK/size"
bash "$WORK/ask.sh" "$WORK/answers.before" "$KITTY_ASK"
printf '$CELLS'
touch "$WORK/ready"
while [ ! -e "$WORK/go" ]; do sleep 0.05; done
# (Taken only now: VTE sets IUTF8 on its terminal some 50 ms after the
# shell starts.)
stty -g > "$WORK/stty.before"
$1
echo \$? > "$WORK/rc.tmp"
stty -g > "$WORK/stty.after"
saved=\$(stty -g); stty raw -echo
left=""; while IFS= read -r -s -n1 -t 0.5 ch; do left="\$left\$ch"; done
stty "\$saved"
printf '%s' "\$left" | od -An -c > "$WORK/leftover"
bash "$WORK/ask.sh" "$WORK/answers.after" "$KITTY_ASK"
printf '$CELLS'
mv "$WORK/rc.tmp" "$WORK/rc"
exec sleep 600
SCRIPT
  eval "exec ${COMMAND//\{RUN\}/bash $WORK/run.sh}" >"$WORK/terminal.log" 2>&1 &
  TERMINAL_PID=$!
  wait_for 20 test -e "$WORK/ready" || fail "$ROW did not start: $(tail -3 "$WORK/terminal.log")"
  if [ -n "${WESTON_PID:-}" ]; then
    # The title is not seen outside; the screen is weston's.
    SHOT_WINDOW=root
  else
    # Some terminals add their own name to the title.
    wait_for 10 titled || fail "no window titled '$TITLE': $(window_names | tr '\n' ,)"
    SHOT_WINDOW=$WINDOW
  fi
  wait_for 10 steady || fail "the screen before the run does not settle"
}
# Two captures 0.2 s apart the same, a blinking cursor aside.
steady() {
  shot cells.before && sleep 0.2 && shot cells.again &&
    [ "$(compare -metric AE "$WORK/cells.before.png" "$WORK/cells.again.png" null: 2>&1 | awk '{printf "%d", $1}')" -lt 500 ]
}
window_names() { for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do echo "$w $(xdotool getwindowname "$w")"; done; }
titled() { WINDOW=$(window_names | grep -F " $TITLE" | head -1 | cut -d' ' -f1); [ -n "$WINDOW" ]; }
close_terminal() { kill "$TERMINAL_PID" 2>/dev/null; wait "$TERMINAL_PID" 2>/dev/null; }

PROGRAM_RUN="sh -c 'echo \$\$ > \"$WORK/pid\"; exec env -u DISPLAY -u WAYLAND_DISPLAY -u WHIRL_TERMINAL WHIRL_DISPLAY=terminal WHIRL_STATS=1 \"$PROGRAM\" 2> \"$WORK/stats\"'"
program_pid() { cat "$WORK/pid"; }

rings_showing() {
  shot one
  [ "$(convert "$WORK/one.png" -unique-colors -format '%w' info:)" -gt 60 ]
}
# The screen as it was before the run: the same capture, a blinking cursor
# aside.
as_before() {
  shot cells.after
  DIFFERENT=$(compare -metric AE "$WORK/cells.before.png" "$WORK/cells.after.png" null: 2>&1 | awk '{printf "%d", $1}')
  [ "$DIFFERENT" -lt 500 ]
}

# in_phase NAME: a capture NAME shows the picture in the DAC's colours:
# cut to the picture, it is 4:3 within 4 %; every row of pixels (pixel
# modes, all at one phase) or of half cells has a phase, and at most 1 % of
# them are off it. Sets SIZE, OFF, PHASES, and WHY
# when it does not hold.
in_phase() {
  shot "$1" || { WHY="$1: no capture"; return 1; }
  # The picture is where a capture 0.2 s later differs: all else is still
  # (the window's border, padding and bars, the margins). Its columns and
  # rows are those that differ in a third of their pixels or more, which
  # leaves out a line the terminal is drawing across a margin.
  sleep 0.2
  shot "$1.later" || { WHY="$1: no capture"; return 1; }
  convert "$WORK/$1.png" "$WORK/$1.later.png" -compose difference -composite -colorspace gray -threshold 0 "$WORK/diff.png"
  local w h x width y height
  read -r w h <<<"$(identify -format '%w %h' "$WORK/diff.png")"
  read -r x width <<<"$(extent "${w}x1!" 1)"
  read -r y height <<<"$(extent "1x${h}!" 2)"
  [ -n "$width" ] || { WHY="$1: nothing moves"; return 1; }
  convert "$WORK/$1.png" -crop "${width}x$height+$x+$y" +repage "$WORK/picture.png" 2>/dev/null || { WHY="$1: no picture"; return 1; }
  SIZE=$(identify -format '%w %h' "$WORK/picture.png")
  awk -v s="$SIZE" 'BEGIN { split(s, d, " "); r = d[1] / d[2] * 3 / 4; exit !(r > 0.96 && r < 1.04) }' ||
    { WHY="$1: the picture is $SIZE, not 4:3 within 4 %"; return 1; }
  local grid="" blocks=64000
  if [ "$PIXELS" = no ]; then
    # Half cells: the picture's size over the cell's.
    local cw ch
    read -r cw ch <<<"$(cell_size)"
    local w=${SIZE% *} h=${SIZE#* }
    grid="$(( (w + cw / 2) / cw )) $(( (2 * h + ch / 2) / ch ))"
    blocks=$(( ${grid% *} * ${grid#* } ))
  fi
  "$ROW_PHASES" "$WORK/picture.png" 3 $grid > "$WORK/phases" || { WHY="$1: the capture could not be read"; return 1; }
  OFF=$(awk '$1 == "off" { print $2 }' "$WORK/phases")
  PHASES=$(awk '$1 != "off" { print $2 }' "$WORK/phases" | uniq | tr '\n' ' ')
  local unknown
  unknown=$(grep -c ' -$' "$WORK/phases")
  if [ "$PIXELS" = yes ]; then
    # An image shows one DAC state.
    [ "$unknown" = 0 ] && [ "$(wc -w <<<"$PHASES")" = 1 ] || { WHY="$1: the rows are at phases $PHASES"; return 1; }
  else
    # Cells may show two or more, where the capture caught the terminal
    # repainting them, top to bottom, in the middle of a row: one row of
    # cells (two of half cells) may have no phase.
    [ "$unknown" -le 2 ] && [ "$(grep -o ' - ' <<<" $PHASES" | wc -l)" -le 1 ] ||
      { WHY="$1: the rows are at phases $PHASES"; return 1; }
    OFF=$(( OFF - unknown * ${grid% *} ))
  fi
  [ "$OFF" -le $(( blocks / 100 )) ] || { WHY="$1: $OFF of the $blocks ${grid:+($grid) }blocks are off their row's phase"; return 1; }
}
# extent SCALE FIELD: the first and the number of the columns (SCALE
# WIDTHx1!, FIELD 1) or rows (1xHEIGHT!, FIELD 2) of diff.png that differ
# in a third of their pixels or more.
extent() {
  convert "$WORK/diff.png" -scale "$1" -depth 8 txt:- |
    awk -F'[,:() ]+' -v f="$2" 'NR > 1 && $3 >= 85 { if (first == "") first = $f; last = $f }
      END { if (first != "") print first, last - first + 1 }'
}
# The cell's size in pixels, as the terminal tells it, else from the window.
cell_size() {
  local rows cols xpixel ypixel
  read -r rows cols xpixel ypixel < "$WORK/size"
  if [ "$xpixel" -gt 0 ]; then echo $(( xpixel / cols )) $(( ypixel / rows )); return; fi
  eval "$(xdotool getwindowgeometry --shell "$SHOT_WINDOW")"
  echo $(( WIDTH / cols )) $(( HEIGHT / rows ))
}

press_key() {
  if [ "$SHOT_WINDOW" = root ]; then
    # weston gives the keyboard to the window clicked, and the X server
    # gives its keys to weston while the pointer is on its output.
    xdotool mousemove 800 550 click 1 key x mousemove 1900 1190
  else
    xdotool windowfocus "$SHOT_WINDOW" 2>/dev/null
    xdotool key x
  fi
}

# check_end CODE WHY: the run ended with CODE and put everything back.
check_end() {
  local code=$1 why=$2
  wait_for 10 test -e "$WORK/rc" || fail "$why: the program did not end"
  [ "$(cat "$WORK/rc")" = "$code" ] || fail "$why: exit code $(cat "$WORK/rc"), not $code"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$why: terminal modes differ after the run"
  [ ! -s "$WORK/leftover" ] || fail "$why: left for the shell to read:$(tr -s ' \n' ' ' < "$WORK/leftover")"
  # (The graphics state is known: the pixel mode's terminal answered for it.)
  case $MODE in
    sixel*) grep -q '1 0 7 0' "$WORK/answers.before" || fail "$why: no answer for mode 1070: $(cat "$WORK/answers.before")" ;;
    kitty*) grep -q 'E N O E N T' "$WORK/answers.before" || fail "$why: no answer for kitty's image: $(cat "$WORK/answers.before")" ;;
  esac
  cmp -s "$WORK/answers.before" "$WORK/answers.after" ||
    fail "$why: the terminal answered $(cat "$WORK/answers.before") before, $(cat "$WORK/answers.after") after"
  [ "$SHOT_WINDOW" = root ] || xdotool getwindowname "$SHOT_WINDOW" | grep -qF "$TITLE" || fail "$why: the title is $(xdotool getwindowname "$SHOT_WINDOW")"
  wait_for 5 as_before || fail "$why: the screen differs from before the run in $DIFFERENT pixels"
}

# start WAY [RUN]: the program (or RUN) running in a fresh terminal, its
# rings showing.
start() {
  run "${2:-$PROGRAM_RUN}"
  touch "$WORK/go"
  wait_for 20 rings_showing && return
  [ -e "$WORK/rc" ] && fail "$1: the program ended by itself, exit code $(cat "$WORK/rc"): $(tr '\n' ' ' < "$WORK/stats")"
  fail "$1: no rings in more than 60 colours"
}

# The picture is made of pixels or of half cells.
PIXELS=no
case $MODE in kitty*|sixel*) PIXELS=yes ;; esac
for way in $WAYS; do
  case $way in
    key)
      start "$way"
      shot one; sleep 0.6
      moving || fail "two captures 0.6 s apart differ in only $changed pixels"
      WHY=""
      wait_for 10 in_phase frame || fail "$WHY"
      echo "$MODE, moving ($changed pixels changed in 0.6 s), in phase ($SIZE, $OFF off, phases $PHASES)"
      press_key
      # The mode first: WHIRL_STATS names it at the end.
      wait_for 10 test -e "$WORK/rc" || fail "a key: the program did not end"
      grep -q "terminal: $MODE" "$WORK/stats" || fail "not $MODE: $(grep 'terminal: ' "$WORK/stats")"
      check_end 0 "a key"
      ;;
    resize)
      start "$way"
      wait_for 10 in_phase frame || fail "$WHY"
      # Smaller, then back to its size: the screen is compared with
      # before the run at the end.
      eval "$(xdotool getwindowgeometry --shell "$SHOT_WINDOW")"
      for size in "500 400" "$WIDTH $HEIGHT"; do
        before=$SIZE
        xdotool windowsize "$SHOT_WINDOW" $size
        refitted() { in_phase resized && [ "$SIZE" != "$before" ] || { WHY=${WHY:-"resized: still $SIZE"}; return 1; }; }
        WHY=""
        wait_for 10 refitted || fail "$WHY"
        echo "re-fitted from $before to $SIZE ($OFF off)"
      done
      press_key
      check_end 0 "resized, a key"
      ;;
    term)
      start "$way"
      kill -TERM "$(program_pid)"
      check_end 143 "SIGTERM"
      ;;
    termcont)
      start "$way"
      kill -TERM "$(program_pid)"; kill -CONT "$(program_pid)" 2>/dev/null
      check_end 143 "SIGTERM then SIGCONT"
      ;;
    stop)
      start "$way"
      kill -TSTP "$(program_pid)"
      wait_for 5 sh -c "ps -o stat= -p $(program_pid) | grep -q '^T'" || fail "the program did not stop"
      printf '%b' "$CELLS" > "$(cat "$WORK/tty")"
      wait_for 5 as_before || fail "stopped: the screen differs from before the run in $DIFFERENT pixels"
      kill -CONT "$(program_pid)"
      wait_for 20 rings_showing || fail "no rings after SIGCONT"
      shot one; sleep 0.6
      moving || fail "after SIGCONT, two captures 0.6 s apart differ in only $changed pixels"
      press_key
      check_end 0 "SIGTSTP, SIGCONT and a key"
      ;;
    forced-palette)
      start "$way" "${PROGRAM_RUN/WHIRL_DISPLAY=/WHIRL_TERMINAL=palette WHIRL_DISPLAY=}"
      shot one; sleep 0.6
      moving || fail "forced palette mode: two captures 0.6 s apart differ in only $changed pixels"
      press_key
      check_end 0 "forced palette mode, a key"
      grep -q "terminal: palette mode" "$WORK/stats" || fail "not palette mode: $(grep 'terminal: ' "$WORK/stats")"
      ;;
    close)
      start "$way"
      pid=$(program_pid)
      close_terminal
      wait_for 10 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program outlived its terminal"
      ;;
  esac
  close_terminal
  echo "$ROW, $way: PASS"
done
[ -z "$KNOWN" ] || echo "$ROW: every check holds: its known fault ($KNOWN) can be struck from the table"
