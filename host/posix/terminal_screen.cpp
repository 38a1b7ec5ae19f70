// The console's text screen on the desktop: the terminal on standard output,
// driven with ANSI/xterm sequences, or plain text when standard output is
// redirected (no sequences, "\n" line ends).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/posix/io.h"
#include "host/posix/process.h"
#include "host/posix/terminal.h"
#include "machine/codepage.h"

namespace {

using host::CursorShape;
using host::TextScreen;

// What this side knows of the terminal's text screen.
struct Screen {
  int column = 0;  // the cursor's column as this side has moved it
  int width = 0;   // 0 until first asked
};
Screen screen;

int terminalWidth() {
  int columns, rows;
  terminalSize(columns, rows);
  return columns;
}

void put(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

// --- the terminal ---

int termColumns() {
  screen.width = terminalWidth();
  return screen.width;
}

int termColumn() { return screen.column; }

void termWrite(const char* text, size_t n) {
  if (screen.width == 0) screen.width = terminalWidth();
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    char32_t u = glyphFromCp437(c);
    appendUtf8(out, u);
    // Past the last column the terminal would hold the cursor there until the
    // next character; the PC is already on the next row, and so are we.
    if (++screen.column >= screen.width) {
      out += "\r\n";
      screen.column = 0;
    }
  }
  put(out);
}

void termLineEnd() {
  put("\r\n");
  screen.column = 0;
}

void termMove(int cells) {
  if (cells == 0) return;
  if (screen.width == 0) screen.width = terminalWidth();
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
}

// Everything after the cursor: the line being edited is the last thing on
// the screen, so this blanks exactly its stale tail.
void termErase(int cells) {
  if (cells > 0) put("\x1b[J");
}

void termBeep() { std::fputc('\a', stdout); }

// Async-signal-safe: runs from the restore hooks on every exit path.
void restoreCursorShape() {
  static const char kNormal[] = "\x1b[0 q";
  bool ignored = writeWithin(STDOUT_FILENO, kNormal, sizeof kNormal - 1, 200);
  (void)ignored;
}

void termSetCursorShape(CursorShape shape) {
  static bool hookAdded = false;
  if (!hookAdded) {
    host::addRestoreHook(restoreCursorShape, true);
    hookAdded = true;
  }
  switch (shape) {
    case CursorShape::Normal: put("\x1b[0 q"); break;
    case CursorShape::Underline: put("\x1b[4 q"); break;
    case CursorShape::Block: put("\x1b[2 q"); break;
  }
}

void flushOut() { std::fflush(stdout); }

// --- plain text ---

int plainColumns() { return 80; }

void plainWrite(const char* text, size_t n) {
  std::fwrite(text, 1, n, stdout);
  screen.column += static_cast<int>(n);
}

void plainLineEnd() {
  std::fputc('\n', stdout);
  screen.column = 0;
}

void ignoreCells(int) {}
void ignore() {}
void ignoreShape(CursorShape) {}

constexpr TextScreen kTerminal{true,       termColumns, termColumn, termWrite, termLineEnd, termMove,
                               termErase,  termBeep,    termSetCursorShape,    flushOut};
constexpr TextScreen kPlain{false,       plainColumns, termColumn,  plainWrite, plainLineEnd, ignoreCells,
                            ignoreCells, ignore,       ignoreShape, flushOut};

}  // namespace

namespace host {

const TextScreen& textScreen() { return posix::stdoutIsTerminal() ? kTerminal : kPlain; }

}  // namespace host
