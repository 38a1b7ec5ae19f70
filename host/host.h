// The one seam each build implements: what the runtime needs of the system it
// runs on. The desktop implements it in host/posix/ and frontends/, Windows
// in host/windows/ and frontends/, the browser page in web/, and host/null/
// for the tests and tools. Nothing above the runtime calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/scanout.h"

namespace host {

// ---- Start and end

// What the environment asks of a run, read once, at the first call (the
// program's start), by the host's one reader through the settings table
// (host/common/setting_table.cpp): each value parsed there, once. A new
// setting is a row of that table and its field here.
struct Settings {
  const char* display = nullptr;  // WHIRL_DISPLAY: the front-end named; null: none, each tried
  bool fullScreen = false;        // WHIRL_FULLSCREEN: the window opens full screen
  bool warn = false;              // WHIRL_WARN: the window warns of flashing until accepted once
  const char* screenshot = nullptr;  // WHIRL_SCREENSHOT: the PNG written at the end; null: none
  double pace = 1;                // WHIRL_PACE: times the period pace; 0: unlimited
  const char* terminal = nullptr;  // WHIRL_TERMINAL: the terminal display's mode named; null: chosen
  ScanoutMode scanout = ScanoutMode::Raster;        // WHIRL_SCANOUT
  bool stats = false;             // WHIRL_STATS: the rates at the end
  const char* no87 = nullptr;     // NO87: echoed at start; null when unset or empty
  // XSCREENSAVER_WINDOW as set (even empty: a screensaver module is asked
  // for), and the X window it names, 0 when it names none.
  const char* screensaver = nullptr;
  unsigned long screensaverWindow = 0;
  // The first value refused at start: its line ("whirl: ...\n") and exit
  // code; empty when every value is taken.
  std::string refusal;
  int refusalCode = 0;

  // The system's own variables the window and the terminal display look at,
  // as set (null when unset, and where the system has none): no settings of
  // these programs, no rows of the table.
  const char* x11Display = nullptr;      // DISPLAY
  const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
  const char* xdgRuntimeDir = nullptr;   // XDG_RUNTIME_DIR
  const char* videoDriver = nullptr;     // SDL_VIDEODRIVER
  const char* libdecorPluginDir = nullptr;  // LIBDECOR_PLUGIN_DIR: where libdecor finds its plugins
  const char* term = nullptr;            // TERM
  const char* colorterm = nullptr;       // COLORTERM
};
const Settings& settings();

// The names WHIRL_DISPLAY takes in this build, comma-separated (its
// front-ends').
std::string displayNames();

// `value` is set and not empty.
inline bool given(const char* value) { return value && *value; }

// The programs' command line, before anything else: "--help" and "-h" (and
// "/?" on Windows) write the usage text, "--version" the version, on
// standard output, and end with exit code 0. Any other argument is ignored.
// `program` is the program's name ("whirl1").
void answerCommandLine(int argc, const char* const* argv, const char* program);

// A program that can run as a screensaver module keeps its command line
// here, before the settings are read: as such a module (XSCREENSAVER_WINDOW
// set) its options `-pace` and `-scanout` give WHIRL_PACE's and
// WHIRL_SCANOUT's values, as XScreenSaver's settings write them.
void takeScreensaverOptions(int argc, const char* const* argv);

// A setting's value as a message shows it: control characters (and DEL) as
// \xNN, so that a message never moves the cursor, changes colours or rings.
inline std::string printable(const char* value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char* p = value ? value : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}
inline std::string printable(const std::string& value) { return printable(value.c_str()); }

// Refuses a bad setting (host/common/setting_table.h) before anything else
// happens: one line saying why on standard error, then the end with the
// table's exit code. Returns when every setting is sound.
void refuseBadSettings();

// How the program was started, as host::start finds it.
struct StartState {
  // Standard input / output is something other than the console.
  bool inputRedirected = true;
  bool outputRedirected = true;
  // Running as a screensaver module (a screensaver's window to draw into has
  // been named): there is no keyboard, standard input is never read, and no
  // key will come.
  bool screensaver = false;
};

// Installs the exit handling and says how the program was started.
// `screensaverModule`: the program can run as a screensaver module. Such a
// program reads no line; when it will show a window and standard input can
// give nothing at all (/dev/null, write-only, closed: a launcher's, nohup's,
// a script's background job's), that input is not redirected but absent,
// and the window's keys are the only ones.
StartState start(bool screensaverModule);

// Starts delivering the console's keys into the key buffer.
void startInput(bool inputRedirected);

// Restore-on-exit hooks run once each, newest first, on every exit path.
// Hooks marked signal-safe also run from fatal signal handlers and must only
// use async-signal-safe calls.
using RestoreHook = void (*)();
void addRestoreHook(RestoreHook hook, bool signalSafe);
// Runs every hook not yet run, newest first.
void runRestoreHooks();

// Last work before the start state is put back: writes the screenshot, and
// notes a display that went away. Returns the exit code, changed when either
// failed, and sets `message` to say why.
int screenshotAndExitCode(int code, std::string& message);

// Ends the process; the start state has been put back.
[[noreturn]] void exit(int code);

// ---- Standard output and standard error, written at once

void writeOutput(const char* text, size_t length);
void writeError(const char* text, size_t length);

// ---- Input

// Redirected standard input, a byte at a time; -1 at the end of the input.
int readInputByte();
// The next byte of redirected input, whoever reads it, is dropped when it is
// `byte` (the LF of a CR LF, once the CR has ended a line).
void skipInputByteIf(int byte);

// Waits for a byte of redirected input or a key in the key buffer, whichever
// comes first: the byte, -1 at the end of the input, -2 when a key waits.
int waitInputByteOrKey();

// Waits until a key is in the key buffer or `timeout_ms` has passed (for
// ever when negative).
void waitForKey(int timeout_ms);

// Waits, idle, until a key is in the key buffer or the monotonic clock
// (std::chrono::steady_clock) reaches `deadline_ns`.
void waitForKeyUntil(int64_t deadline_ns);

// Called by every key poll. The page presents its frame and yields here,
// about once a frame; the desktop's display has a thread of its own.
void keyPolled();

// ---- The display of the graphics mode

// Opens it, titled `title`, and starts showing screen memory through the
// DAC; false when no display can be had.
bool openDisplay(const char* title);
// Stops showing it; safe to call when none is open.
void closeDisplay();
// Called once the display is open, before the program draws. Where the
// display warns first (a window started from a menu entry, its user not yet
// warned), shows the warning of flashing there and waits for a key: false
// when the user declined (Esc, or the window closed), true otherwise.
// `colourCycle_s`: the wall seconds a whole colour cycle will take, which
// the warning says; 0 when no pace is kept (the colours change every frame).
bool acceptFlashing(const char* title, double colourCycle_s);

// ---- The text screen

// Characters are code page 437 bytes, one cell each; the screen shows them as
// it can. The cursor moves as on the PC's text screen: a character written in
// the last column leaves the cursor in column 0 of the next row (scrolling
// when that row is off the bottom), never in a "pending wrap" state.
enum class CursorShape {
  Normal,     // the screen's own default, restored after editing
  Underline,  // overwrite mode
  Block,      // insert mode
};

enum class ScreenChange { None, Resized, Resumed };

struct TextScreen {
  // False for a plain text stream (redirected output): the cursor can neither
  // be moved back nor shapes and erases shown, so the console writes each
  // line once, in full, instead of editing it in place.
  bool editable;

  // Characters per row: the terminal's width, 80 when it cannot be known.
  int (*columns)();
  // The cursor's column, 0 = the leftmost.
  int (*column)();
  // Writes `n` characters at the cursor, wrapping onto the next row at the
  // right edge; the cursor ends after the last one.
  void (*write)(const char* cp437, size_t n);
  // The cursor to column 0 of the next row, scrolling at the bottom.
  void (*lineEnd)();
  // Moves the cursor `cells` cells forward (> 0) or back (< 0) in reading
  // order, across row boundaries, over rows written since the last lineEnd.
  void (*move)(int cells);
  // Blanks `cells` cells from the cursor on (they may run onto later rows);
  // the cursor stays where it is.
  void (*erase)(int cells);
  // Sounds the bell (BEL).
  void (*beep)();
  void (*setCursorShape)(CursorShape shape);
  // Makes everything written so far visible.
  void (*flush)();
  // What happened to the screen behind the console's back since last asked:
  // ScreenChange::Resized when it changed width (the cursor and width are
  // those of the new layout, the line may need rewriting), Resumed after the
  // program was stopped and continued (the shell has written in between).
  ScreenChange (*changed)();
};

// The console's screen. On the desktop: the terminal on standard output, or
// a plain text stream when standard output is redirected.
const TextScreen& textScreen();

// Titles the terminal `title` for the rest of the run, where the terminal is
// known to keep the title it had and give it back (the terminal a menu
// entry opens names the command it ran); the title it had comes back on
// every way out and while the program is stopped. Nothing elsewhere.
void titleTerminal(const char* title);

}  // namespace host
