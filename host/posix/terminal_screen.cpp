// The console's text screen on the desktop: the terminal on standard output,
// driven with ANSI/xterm sequences, or plain text when standard output is
// redirected or the terminal takes no sequences (no sequences, "\n" line
// ends, UTF-8).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/common/known_terminals.h"
#include "host/host.h"
#include "host/posix/io.h"
#include "host/posix/process.h"
#include "host/posix/settings.h"
#include "host/posix/terminal.h"
#include "machine/codepage.h"

namespace {

using host::CursorShape;
using host::ScreenChange;
using host::TextScreen;

// What this side knows of the terminal's text screen. Text since the last
// line end is one line to the terminal (it wraps it itself), so a terminal
// that re-wraps its lines when resized keeps it in one piece.
struct Screen {
  int column = 0;      // the cursor's column as this side has moved it
  int width = 0;       // 0 until first asked
  int lineStart = 0;   // the column this line began in
  int cells = 0;       // cells from there to the cursor
  bool located = false;  // the terminal was asked where its cursor starts
  // Set by the main thread, read by the resume hook's thread.
  std::atomic<CursorShape> shape{CursorShape::Normal};
  bool shapeHookAdded = false;  // the shape is put back on every exit path
  std::atomic<bool> resized{false};
  std::atomic<bool> resumed{false};
};
Screen screen;

void onResized() { screen.resized.store(true); }

bool askCursorColumn(int& column) {
  int row;
  return askCursorPosition(row, column);
}

int terminalWidth() {
  int columns, rows;
  posix::terminalSize(columns, rows);
  return columns;
}

void put(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

const char* shapeSequence(CursorShape shape) {
  switch (shape) {
    case CursorShape::Underline: return "\x1b[4 q";
    case CursorShape::Block: return "\x1b[2 q";
    default: return "\x1b[0 q";
  }
}

// Async-signal-safe: sets the cursor's shape without waiting on a terminal
// that has stopped reading.
// Written at once, or given up after 200 ms; async-signal-safe.
void writeNow(const char* text, size_t length) {
  bool ignored = posix::writeWithin(STDOUT_FILENO, text, length, 200);
  (void)ignored;
}

void writeShape(CursorShape shape) {
  const char* sequence = shapeSequence(shape);
  writeNow(sequence, std::strlen(sequence));
}

// Runs from the restore hooks on every exit path.
void restoreCursorShape() { writeShape(CursorShape::Normal); }

// Suspend hook: the terminal's own cursor while stopped, the editor's again
// after, and the console told to show its line afresh.
void suspendScreen(bool resume) {
  if (!resume) {
    restoreCursorShape();
    return;
  }
  writeShape(screen.shape.load());
  screen.resumed.store(true);
}

// On first use: where the terminal's cursor is (the shell may have left it
// mid-row), and the resize and suspend handling.
void locate() {
  if (screen.located) return;
  screen.located = true;
  screen.width = terminalWidth();
  onTerminalResize(onResized);
  posix::addSuspendHook(suspendScreen);
  std::fflush(stdout);
  int column;
  if (askCursorColumn(column)) {
    screen.column = screen.lineStart = column < screen.width ? column : screen.width - 1;
    screen.cells = 0;
  }
}

// --- the terminal ---

int termColumns() {
  locate();
  return screen.width;
}

int termColumn() {
  locate();
  return screen.column;
}

void termWrite(const char* text, size_t n) {
  locate();
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    appendUtf8(out, glyphFromCp437(c));
    ++screen.cells;
    if (++screen.column >= screen.width) {
      screen.column = 0;
      // The terminal holds its cursor in the last column until the next
      // character; the PC is already on the next row. A space wraps the
      // terminal there too (as its own wrap, so the line stays one) and is
      // overwritten or erased like any cell after the cursor.
      if (i + 1 == n) out += " \r";
    }
  }
  put(out);
}

void termLineEnd() {
  put("\r\n");
  screen.column = screen.lineStart = screen.cells = 0;
}

void termMove(int cells) {
  if (cells == 0) return;
  locate();
  int target = screen.column + cells;
  int rows = target >= 0 ? target / screen.width : -((-target + screen.width - 1) / screen.width);
  int col = target - rows * screen.width;
  std::string out;
  if (rows < 0) out += "\x1b[" + std::to_string(-rows) + "A";
  if (rows > 0) out += "\x1b[" + std::to_string(rows) + "B";
  out += "\r";
  if (col > 0) out += "\x1b[" + std::to_string(col) + "C";
  put(out);
  screen.column = col;
  screen.cells += cells;
}

// Everything after the cursor: the line being edited is the last thing on
// the screen, so this blanks exactly its stale tail.
void termErase(int cells) {
  if (cells > 0) put("\x1b[J");
}

void termBeep() { std::fputc('\a', stdout); }

void termSetCursorShape(CursorShape shape) {
  if (!screen.shapeHookAdded) {
    host::addRestoreHook(restoreCursorShape, true);
    screen.shapeHookAdded = true;
  }
  screen.shape.store(shape);
  put(shapeSequence(shape));
}

void flushOut() { std::fflush(stdout); }

ScreenChange termChanged() {
  if (screen.resumed.exchange(false)) {
    // Where the cursor is now says whether the shell wrote meanwhile.
    int width = terminalWidth(), column;
    if (width == screen.width && askCursorColumn(column) && column == screen.column) return ScreenChange::None;
    screen.resized.store(false);
    screen.width = width;
    screen.column = screen.lineStart = screen.cells = 0;
    if (askCursorColumn(column)) screen.column = screen.lineStart = column < width ? column : width - 1;
    return ScreenChange::Resumed;
  }
  if (screen.resized.exchange(false)) {
    int width = terminalWidth();
    if (width == screen.width) return ScreenChange::None;
    // The terminal re-wraps the line at the new width, the cursor staying on
    // its cell of it.
    screen.width = width;
    int at = screen.lineStart + screen.cells;
    screen.lineStart %= width;
    screen.column = at % width;
    // Its start may have gone off the top of the screen (into the scrollback):
    // then the line is shown afresh from the top row.
    int row, column;
    if (askCursorPosition(row, column) && at / width > row) {
      put("\r");
      if (row > 0) put("\x1b[" + std::to_string(row) + "A");
      put("\x1b[J");
      screen.column = screen.lineStart = screen.cells = 0;
      return ScreenChange::Resumed;
    }
    return ScreenChange::Resized;
  }
  return ScreenChange::None;
}

// --- the terminal's title ---

// XTWINOPS 22 and 23 save and restore the window's title and icon name.
constexpr char kSaveTitle[] = "\x1b[22;0t";
constexpr char kRestoreTitle[] = "\x1b[23;0t";

struct Title {
  char text[64] = {};         // the title set, as sent
  std::atomic<bool> set{false};  // the terminal shows it, its own saved
  bool asked = false;         // titleTerminal has run
};
Title title;

void setTitle() {
  std::string out(kSaveTitle);
  out.append("\x1b]2;").append(title.text).append("\x1b\\");
  writeNow(out.data(), out.size());
  title.set.store(true);
}

// Runs from the restore hooks on every exit path, and on a stop.
void restoreTitle() {
  if (title.set.exchange(false)) writeNow(kRestoreTitle, sizeof kRestoreTitle - 1);
}

void suspendTitle(bool resume) {
  if (!resume) restoreTitle();
  else if (!title.set.load()) setTitle();
}

// The terminal as its variables name it, before any answer of its own.
bool keepsTitles() {
  const term::TerminalNames names = posix::terminalNames();
  const term::KnownTerminal* known = term::knownTerminal(names);
  // Inside a multiplexer the names may be those of the terminal around it.
  if (!known || (term::inMultiplexer(names) && !known->multiplexer)) return false;
  return known->keepsTitles == term::Known::Yes;
}

// --- plain text ---

int plainColumns() { return 80; }

int plainColumn() { return screen.column; }

// As UTF-8, as a POSIX reader of the text expects.
void plainWrite(const char* text, size_t n) {
  std::string out;
  appendCp437AsUtf8(out, text, n, false);
  put(out);
  screen.column += static_cast<int>(n);
}

void plainLineEnd() {
  std::fputc('\n', stdout);
  screen.column = 0;
}

void ignoreCells(int) {}
void ignore() {}
void ignoreShape(CursorShape) {}
ScreenChange unchanged() { return ScreenChange::None; }

constexpr TextScreen kTerminal{true,      termColumns, termColumn,         termWrite, termLineEnd, termMove,
                               termErase, termBeep,    termSetCursorShape, flushOut,  termChanged};
constexpr TextScreen kPlain{false,       plainColumns, plainColumn, plainWrite, plainLineEnd, ignoreCells,
                            ignoreCells, ignore,       ignoreShape, flushOut,   unchanged};

}  // namespace

namespace host {

const TextScreen& textScreen() { return posix::terminalTakesSequences() ? kTerminal : kPlain; }

void titleTerminal(const char* text) {
  if (title.asked) return;
  title.asked = true;
  if (!posix::terminalTakesSequences() || !posix::isForeground(STDOUT_FILENO) || !keepsTitles()) return;
  // Printable ASCII only, so that the title cannot end its own sequence.
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < sizeof title.text; ++p)
    if (*p >= 0x20 && *p < 0x7F) title.text[n++] = *p;
  std::fflush(stdout);
  host::addRestoreHook(restoreTitle, true);
  posix::addSuspendHook(suspendTitle);
  setTitle();
}

}  // namespace host
