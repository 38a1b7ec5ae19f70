#!/bin/bash
# The Windows programs under Wine, with a Wine prefix of the test's own and a
# private X server: only system DLLs imported; the exact start picture
# through WIC; WHIRL1 in a window that animates and ends on a key with 0;
# WHIRL1B's prompt in the console and, redirected, the same transcript as the
# Linux build's; the window's rows as the beam showed them (a band of rows a
# DAC state), or one state a frame; the screensaver full screen (/s), as a
# preview (/p) and its settings (/c).
# Usage: windows.sh BUILD_WINDOWS_DIR LINUX_WHIRL1B ROW_PHASES
set -u
BIN=$(cd "$1" && pwd)
LINUX_WHIRL1B=$2
ROW_PHASES=$3
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../e2e/lib.sh"
need Xvfb xdotool tmux convert compare python3 unzip

WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
[ -x "$WINE" ] || { echo "SKIP: wine is not installed (wine64)"; exit 77; }

# --- the imports: nothing but the system's own DLLs
system_dlls=" kernel32.dll user32.dll gdi32.dll msvcrt.dll ole32.dll shell32.dll advapi32.dll dwmapi.dll "
for program in whirl1.exe whirl1b.exe whirl1.scr; do
  [ -f "$BIN/$program" ] || fail "$program was not built"
  for dll in $(x86_64-w64-mingw32-objdump -p "$BIN/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case "$system_dlls" in *" $dll "*) ;; *) fail "$program imports $dll, not a system DLL" ;; esac
  done
done
echo "imports: PASS"
# The name the Screen Saver Settings list (string resource 1) and the file's
# own name in its version resource.
strings -el "$BIN/whirl1.scr" | grep -qx WHIRL1 || fail "whirl1.scr has no name for the Screen Saver Settings"
strings -el "$BIN/whirl1.scr" | grep -qx whirl1.scr || fail "whirl1.scr has no version resource naming it"

# --- the zip: the three programs, the README and the licence, their lines
# ended CR LF
zip=$BIN/whirl-windows.zip
[ "$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')" = "whirl/LICENSE.txt whirl/README.txt whirl/whirl1.exe whirl/whirl1.scr whirl/whirl1b.exe " ] ||
  fail "the zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
for text in README.txt LICENSE.txt; do
  unzip -p "$zip" "whirl/$text" | grep -q -v $'\r$' && fail "the zip's $text has lines not ended CR LF"
done
unzip -p "$zip" whirl/LICENSE.txt | grep -qx $'MIT License\r' || fail "the zip's LICENSE.txt is not the MIT licence"
unzip -p "$zip" whirl/README.txt | grep -qi 'right-click whirl1.scr and choose Install' || fail "the zip's README does not say how to install the screensaver"
echo "zip: PASS"

# --- Wine, in a prefix of the test's own, stopped at the end
# Nothing outside the test's folder: no Mono or Gecko fetched, no menu
# entries made, the desktop's data and cache folders its own.
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
stop_wine() { "$WINESERVER" -k >/dev/null 2>&1; cleanup; }
trap stop_wine EXIT
# The X server first: Wine's desktop, made at the first start, keeps the
# display it found then.
start_xvfb
if ! timeout 120 "$WINE" wineboot --init > "$WORK/wineboot.log" 2>&1; then
  echo "SKIP: wine cannot start (wineboot failed or took over 120 s): $(tail -2 "$WORK/wineboot.log" | tr '\n' ' ')"
  exit 77
fi
# The first start goes on setting up in the background: let it finish.
timeout 60 "$WINESERVER" -w
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Wine given the user's terminal writes its console's control sequences to
# it: every run here has its input, output and errors elsewhere.
exec </dev/null
WINE_LOG=$WORK/wine.log
# background_ended FILE WHAT...: a run in the background, which writes its
# exit code to FILE, ended within 10 s (else "WHAT... did not end it"), with 0.
background_ended() {
  local file=$1 label=${2%%:*}
  shift
  wait_for 10 test -s "$file" || fail "$* did not end it"
  [ "$(cat "$file")" = 0 ] || fail "$label: exit code $(cat "$file"), not 0"
}

# --- the key mapping's cases
"$WINE" "$BIN/test_keys.exe" 2>> "$WINE_LOG" | tr -d '\r' > "$WORK/keys.out"
[ "${PIPESTATUS[0]}" = 0 ] || fail "$(cat "$WORK/keys.out")"
cat "$WORK/keys.out"

# --- the exact picture: a key at the first poll, the screenshot through WIC
printf x | WHIRL_DISPLAY=headless WHIRL_SCREENSHOT="$(winpath "$WORK/start.png")" timeout 60 \
  "$WINE" "$BIN/whirl1.exe" > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" = 0 ] || fail "screenshot run: exit code $rc; stderr: $(cat "$WORK/err")"
python3 "$HERE/same_picture.py" "$WORK/start.png" "$HERE/../golden/whirl1_start.png" || fail "the picture differs"
echo "picture: PASS"

# --- every setting the Windows build checks at start: a value holding ESC, a
# line feed and 5,000 characters is refused at once with 2, in one line,
# escaped and cut short, and nothing else is written
hostile=$'\e[2J\e[31m\nX'$(printf '%5000s' '' | tr ' ' x)
for setting in WHIRL_DISPLAY WHIRL_FULLSCREEN WHIRL_WARN WHIRL_PACE WHIRL_TERMINAL WHIRL_SCANOUT WHIRL_STATS; do
  for program in whirl1.exe whirl1b.exe; do
    env "$setting=$hostile" timeout 60 "$WINE" "$BIN/$program" < /dev/null > "$WORK/out" 2> "$WORK/err"
    rc=$?
    said=$(tr -d '\r' < "$WORK/err")
    [ "$rc" = 2 ] || fail "$setting in $program: exit code $rc; stderr: $said"
    case "$said" in
      "whirl: $setting=\\x1b[2J\\x1b[31m\\x0aXx"*"... is not "*) ;;
      *) fail "$setting in $program: $said" ;;
    esac
    [ "$(wc -l < "$WORK/err")" = 1 ] && [ "${#said}" -lt 250 ] || fail "$setting in $program: not one short line: $said"
    [ -s "$WORK/out" ] && fail "$setting in $program wrote to standard output: $(cat "$WORK/out")"
  done
done
# A value is shown as set: UTF-8 whole, not its bytes cut to seven bits.
WHIRL_FULLSCREEN=é timeout 60 "$WINE" "$BIN/whirl1.exe" < /dev/null > "$WORK/out" 2> "$WORK/err"
said=$(tr -d '\r' < "$WORK/err")
[ "$said" = "whirl: WHIRL_FULLSCREEN=é is not a switch (use 1 or 0)" ] || fail "WHIRL_FULLSCREEN=é: $said"
# --help and /? give the usage text, --version the version, with 0.
for args in --help /? --version; do
  timeout 60 "$WINE" "$BIN/whirl1.exe" "$args" < /dev/null > "$WORK/out" 2> "$WORK/err"
  rc=$?
  first=$(head -1 "$WORK/out" | tr -d '\r')
  [ "$rc" = 0 ] || fail "whirl1.exe $args: exit code $rc"
  case "$args:$first" in
    --version:"whirl1 (whirl) "*|*:"Usage: whirl1 "*) ;;
    *) fail "whirl1.exe $args: standard output begins \"$first\"" ;;
  esac
done
echo "settings refused: PASS"

# A file there is replaced whole; a directory is refused with exit code 1;
# no temporary file is left either way.
mkdir "$WORK/shots" "$WORK/shots/a directory"
echo junk > "$WORK/shots/old.png"
printf x | WHIRL_DISPLAY=headless WHIRL_SCREENSHOT="$(winpath "$WORK/shots/old.png")" timeout 60 "$WINE" "$BIN/whirl1.exe" >> "$WINE_LOG" 2>&1
python3 "$HERE/same_picture.py" "$WORK/shots/old.png" "$HERE/../golden/whirl1_start.png" >/dev/null || fail "an old file was not replaced by the picture"
printf x | WHIRL_DISPLAY=headless WHIRL_SCREENSHOT="$(winpath "$WORK/shots/a directory")" timeout 60 \
  "$WINE" "$BIN/whirl1.exe" >> "$WINE_LOG" 2> "$WORK/err"
rc=$?
[ "$rc" = 1 ] || fail "a directory as the screenshot: exit code $rc, not 1"
grep -q '^whirl: cannot write screenshot .*a directory: ' "$WORK/err" || fail "a directory as the screenshot: $(cat "$WORK/err")"
[ "$(ls "$WORK/shots" | tr '\n' ' ')" = "a directory old.png " ] || fail "left behind: $(ls "$WORK/shots")"
echo "screenshot replaced or refused: PASS"

# --- WHIRL1B redirected: the Linux build's transcript, CR LF line ends aside
transcript() {  # INPUT (printf format) PROGRAM...: stdout, stderr and exit code in one file
  local input=$1
  shift
  printf "$input" | WHIRL_DISPLAY=headless timeout 60 "$@" > "$WORK/t.out" 2> "$WORK/t.err"
  echo "exit $?" >> "$WORK/t.err"
}
# Each case: NO87's value (- for unset) and the input.
for case in "-|40000%%\n7\n" "-|12abc\r\n&H10\r\n" "-|2147483648\r-5\n" "-|19\b2\n" "-|junk\0335\n" \
            "-|12\003" "-|é\n7\n" "-|12" "-|" "no coprocessor|5\n"; do
  no87=${case%%|*} input=${case#*|}
  [ "$no87" = - ] && no87_env=(-u NO87) || no87_env=("NO87=$no87")
  transcript "$input" env "${no87_env[@]}" "$LINUX_WHIRL1B"
  cat "$WORK/t.out" "$WORK/t.err" > "$WORK/linux"
  transcript "$input" env "${no87_env[@]}" "$WINE" "$BIN/whirl1b.exe"
  # Windows' line ends are CR LF, and nothing else has a CR.
  sed '$d' "$WORK/t.out" | grep -q -v $'\r$' && fail "input '$input': a line ended without CR LF"
  tr -d '\r' < "$WORK/t.out" | cat - "$WORK/t.err" | tr -d '\r' > "$WORK/windows"
  cmp -s "$WORK/linux" "$WORK/windows" ||
    { diff "$WORK/linux" "$WORK/windows" >&2; fail "input '$input': the transcript differs from Linux's"; }
done
echo "redirected transcript: PASS"

SHOT_WINDOW=root

# --- WHIRL1 in a window, started from a console (a terminal under Wine)
rerun_in_terminal "'$WINE' '$BIN/whirl1.exe'"
wait_for 30 find_window WHIRL1 || fail "no window titled WHIRL1 appeared: $(tm capture-pane -p | grep .)"
geometry=$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p')
w=${geometry%x*}; h=${geometry#*x}
[ $(( w * 3 )) -eq $(( h * 4 )) ] || fail "first size $geometry is not 4:3"
wait_for 15 colourful || fail "the rings are not in colour ($colours colours)"
wait_for 10 moving || fail "the colours do not move ($changed pixels changed)"
echo "window $geometry, $colours colours, $changed pixels changed between two captures"
# Resized wide, the picture keeps 4:3 in the middle, black at the sides.
xdotool windowsize "$WINDOW" 1000 500
letterboxed() {
  import -window "$WINDOW" "$WORK/wide.png"
  [ "$(convert "$WORK/wide.png" -format '%w %h' info:)" = "1000 500" ] &&
  [ "$(convert "$WORK/wide.png" -crop 160x500+0+0 +repage -format '%[max]' info:)" = 0 ] &&
  [ "$(convert "$WORK/wide.png" -crop 160x500+840+0 +repage -format '%[max]' info:)" = 0 ] &&
  [ "$(convert "$WORK/wide.png" -crop 600x400+200+50 +repage -unique-colors -format '%w' info:)" -gt 50 ]
}
wait_for 10 letterboxed || fail "resized to 1000x500, the picture is not 4:3 between black bars"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key shift
sleep 0.5
ended && fail "Shift alone ended the program"
xdotool key a
ended_with 0 "a key in the window"
echo "window and key: PASS"

# --- Started as Explorer starts it, with a console made for it alone: the
# window is its only one (no console window beside it), and a key ends it
( "$WINE" start /wait /unix "$BIN/whirl1.exe" >> "$WINE_LOG" 2>&1; echo $? > "$WORK/explorer.rc" ) &
wait_for 30 find_window WHIRL1 || fail "as from Explorer: no window titled WHIRL1 appeared"
wait_for 15 colourful || fail "as from Explorer: the rings are not in colour"
sleep 1
consoles=$(xdotool search --onlyvisible --name 'whirl1\.exe' 2>/dev/null | wc -l)
[ "$consoles" = 0 ] || fail "as from Explorer: $consoles console windows beside the picture"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key a
background_ended "$WORK/explorer.rc" "as from Explorer: a key"
echo "one window as from Explorer: PASS"

# --- WHIRL_FULLSCREEN=1: borderless over the screen, the picture at 4:3
# between black bars (1280 x 960 on the 1280 x 1024 screen), a key ends it
rerun_in_terminal "WHIRL_FULLSCREEN=1 '$WINE' '$BIN/whirl1.exe'"
wait_for 30 find_window WHIRL1 || fail "full screen: no window titled WHIRL1 appeared"
full_screen() { [ "$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p')" = 1280x1024 ]; }
wait_for 10 full_screen || fail "full screen: the window is $(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p'), not the screen's 1280x1024"
barred() {
  shot full
  [ "$(convert "$WORK/full.png" -crop 1280x32+0+0 +repage -format '%[max]' info:)" = 0 ] &&
  [ "$(convert "$WORK/full.png" -crop 1280x32+0+992 +repage -format '%[max]' info:)" = 0 ] &&
  [ "$(convert "$WORK/full.png" -crop 1280x4+0+32 +repage -unique-colors -format '%w' info:)" -gt 1 ] &&
  [ "$(convert "$WORK/full.png" -crop 1280x4+0+988 +repage -unique-colors -format '%w' info:)" -gt 1 ] &&
  [ "$(convert "$WORK/full.png" -crop 1280x960+0+32 +repage -unique-colors -format '%w' info:)" -gt 100 ]
}
wait_for 15 barred || fail "full screen: the picture is not 1280 x 960 between black bars"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key a
ended_with 0 "full screen: a key"
echo "full screen: PASS"

# --- No input is not ended input: with standard input NUL (or /dev/null),
# WHIRL1 runs in its window until a key there
for start in "'$WINE' '$BIN/whirl1.exe' < /dev/null" "'$WINE' cmd /c '$(winpath "$BIN/whirl1.exe") <NUL'"; do
  rerun_in_terminal "$start"
  wait_for 30 find_window WHIRL1 || fail "$start: no window titled WHIRL1 appeared: $(tm capture-pane -p | grep .)"
  wait_for 15 colourful || fail "$start: the rings are not in colour"
  sleep 1
  ended && fail "$start: ended with exit code $(exit_code) before any key"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  ended_with 0 "$start: a key in the window"
done
echo "no input, keys from the window: PASS"

# --- the beam's look: captured at its first size (three times 320 across)
# and read row by row, the rows further down later steps; one DAC state a
# frame, one phase in every row
for scanout in raster frame; do
  rerun_in_terminal "WHIRL_SCANOUT=$scanout '$WINE' '$BIN/whirl1.exe'"
  wait_for 30 find_window WHIRL1 || fail "$scanout: no window titled WHIRL1 appeared"
  wait_for 15 colourful || fail "$scanout: the rings are not in colour"
  wait_for 10 moving || fail "$scanout: the colours do not move"
  import -window "$WINDOW" "$WORK/$scanout.png" || fail "$scanout: no capture"
  [ "$(convert "$WORK/$scanout.png" -format '%w %h' info:)" = "960 720" ] ||
    fail "$scanout: the window is $(convert "$WORK/$scanout.png" -format '%w x %h' info:), not 960 x 720"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key a
  ended_with 0 "$scanout: a key in the window"
  "$ROW_PHASES" "$WORK/$scanout.png" > "$WORK/$scanout.phases" || fail "$scanout: the capture could not be read"
  check_phases "$scanout" "$WORK/$scanout.phases"
done

# --- WHIRL1B's prompt in the console: a typed, edited line, then the window
rerun_in_terminal "'$WINE' '$BIN/whirl1b.exe'"
prompt_shown() { tm capture-pane -p | grep -q '^?'; }
wait_for 30 prompt_shown || fail "no prompt: $(tm capture-pane -p)"
tm capture-pane -p | grep -q '^Enter speed value: (300000 works good for my P3-850mhz machine' || fail "prompt: $(tm capture-pane -p)"
tm send-keys 1 9 BSpace 2 Enter
wait_for 30 find_window WHIRL1B || fail "no window after the speed value: $(tm capture-pane -p)"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key space
ended_with 0 "WHIRL1B, a key in the window"
echo "console prompt: PASS"

# Edited in place (Left, Insert), then Ctrl-C: "*Break*", the pause, and a key
# ends it with 0.
rerun_in_terminal "'$WINE' '$BIN/whirl1b.exe'"
wait_for 30 prompt_shown || fail "no prompt: $(tm capture-pane -p)"
tm send-keys 1 2 3 Left Left Insert x
wait_for 10 eval 'tm capture-pane -p | grep -qx "? 1x23"' || fail "the edit shows: $(tm capture-pane -p | grep '^?')"
tm send-keys C-c
wait_for 10 eval 'tm capture-pane -p | grep -qx "Hit any key to return to system"' || fail "no pause after Ctrl-C: $(tm capture-pane -p)"
tm capture-pane -p | grep -qx '? 1x23\*Break\*' || fail "no *Break*: $(tm capture-pane -p)"
ended && fail "ended before a key at the pause"
tm send-keys q
ended_with 0 "a key at the pause after a break"
echo "console editing and break: PASS"

# A fatal error in the console: the line saying why, the report, the pause,
# exit code 255.
rerun_in_terminal "WHIRL_DISPLAY=terminal '$WINE' '$BIN/whirl1.exe'"
wait_for 30 eval 'tm capture-pane -p | grep -qx "Hit any key to return to system"' || fail "no pause after the error: $(tm capture-pane -p)"
tm capture-pane -p | grep -qx 'whirl: no display: terminal: not in the Windows build' ||
  fail "no reason: $(tm capture-pane -p)"
tm capture-pane -p | grep -qx 'Illegal function call in module WHIRL1   at address 1000:0011' || fail "no report: $(tm capture-pane -p)"
tm send-keys Enter
ended_with 255 "a key at the pause after an error"
echo "console error report: PASS"
tm kill-server 2>/dev/null

# --- the screensaver, full screen: covers the screen, a move of a few
# pixels is no end, a longer one is
xdotool mousemove 600 500
( "$WINE" "$BIN/whirl1.scr" /S >> "$WINE_LOG" 2>&1; echo $? > "$WORK/saver.rc" ) &
wait_for 30 find_window WHIRL1 || fail "/S: no screensaver window"
geometry=$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Geometry: //p')
[ "$geometry" = 1280x1024 ] || fail "/S: the window is $geometry, not the screen's 1280x1024"
wait_for 15 colourful || fail "/S: the rings are not in colour ($colours colours)"
wait_for 10 moving || fail "/S: the colours do not move"
xdotool mousemove_relative 2 2
sleep 0.5
[ -s "$WORK/saver.rc" ] && fail "/S: a move of 2 pixels ended it"
xdotool mousemove_relative 40 30
background_ended "$WORK/saver.rc" "/S: a mouse move"
echo "screensaver /S: PASS"

# -s, one DAC state a frame (the 8-bit DIB through the DAC), and a click ends it
( WHIRL_SCANOUT=frame "$WINE" "$BIN/whirl1.scr" -s >> "$WINE_LOG" 2>&1; echo $? > "$WORK/saver2.rc" ) &
wait_for 30 find_window WHIRL1 || fail "-s: no screensaver window"
wait_for 15 colourful || fail "-s: the rings are not in colour"
wait_for 10 moving || fail "-s: the colours do not move"
xdotool click 1
background_ended "$WORK/saver2.rc" "-s: a click"
echo "screensaver -s: PASS"

# --- the preview, in a window the test made: /p:HWND; it ends with that window
"$WINE" "$BIN/preview_host.exe" > "$WORK/host.out" 2>&1 &
host_pid=$!
wait_for 30 test -s "$WORK/host.out" || fail "the preview's window did not open"
hwnd=$(head -1 "$WORK/host.out" | tr -d '\r')
( "$WINE" "$BIN/whirl1.scr" "/p:$hwnd" >> "$WINE_LOG" 2>&1; echo $? > "$WORK/preview.rc" ) &
wait $host_pid
host_rc=$?
[ "$host_rc" = 0 ] || fail "/p: $(tr -d '\r' < "$WORK/host.out" | tail -1)"
background_ended "$WORK/preview.rc" "/p: the end of its window"
echo "screensaver /p: PASS"

# --- the settings: a short dialog that says there are none
( "$WINE" "$BIN/whirl1.scr" /c >> "$WINE_LOG" 2>&1; echo $? > "$WORK/settings.rc" ) &
wait_for 30 find_window WHIRL1 || fail "/c: no dialog"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key Return
background_ended "$WORK/settings.rc" "/c: Enter"
echo "screensaver /c: PASS"
echo "PASS"
