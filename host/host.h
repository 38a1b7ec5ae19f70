// The one seam each build implements: what the runtime needs of the system it
// runs on. The desktop implements it in host/posix/ and frontends/, Windows
// in host/windows/ and frontends/, the browser page in web/, and host/null/
// for the tests and tools. Nothing above the runtime calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// ---- Start and end

// What the environment asks of a run, read once, at the first call (the
// program's start). The build's host fills in what it supports; a new
// setting is a line in the table (host/common/setting_table.cpp), a field
// here (or in the host's own settings) and a line where they are read.
struct Settings {
  // Each as the environment holds it; null when unset.
  const char* pace = nullptr;  // WHIRL_PACE: period, unlimited or a factor
  const char* scanout = nullptr;  // WHIRL_SCANOUT: raster or frame
  const char* no87 = nullptr;  // NO87: echoed at start when not empty
  bool stats = false;          // WHIRL_STATS is 1
};
const Settings& settings();

// The fields above, through `lookup` (the host's getenv).
template <class Lookup>
void readSettings(Settings& s, Lookup lookup) {
  s.pace = lookup("WHIRL_PACE");
  s.scanout = lookup("WHIRL_SCANOUT");
  s.no87 = lookup("NO87");
  const char* stats = lookup("WHIRL_STATS");
  s.stats = stats && stats[0] == '1' && stats[1] == 0;  // anything but 1, 0 or empty is refused at start
}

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

}  // namespace host
