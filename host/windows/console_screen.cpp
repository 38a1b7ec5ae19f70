// The console's text screen on Windows: the console window through its own
// calls (cursor position, fills, cursor size), or plain text when standard
// output is redirected (UTF-8, CR LF line ends).
#include <windows.h>

#include <string>

#include "host/host.h"
#include "host/windows/win.h"
#include "machine/codepage.h"

namespace {

using host::CursorShape;
using host::ScreenChange;
using host::TextScreen;

struct Console {
  bool prepared = false;
  DWORD savedMode = 0;            // the output mode found at start
  CONSOLE_CURSOR_INFO savedCursor{25, TRUE};
  bool cursorSaved = false;
  int width = 0;                  // the buffer's width as last seen
  int plainColumn = 0;            // redirected output: the column written to
};
Console console;

HANDLE out() { return win::outputHandle(); }

void restoreMode() { SetConsoleMode(out(), console.savedMode); }
void restoreCursor() { SetConsoleCursorInfo(out(), &console.savedCursor); }

// On first use: the PC's own cursor rules. A character in the last column
// moves the cursor to the next row at once, which the console does when its
// virtual-terminal mode (and with it the delayed wrap) is off. A console let
// go at start is prepared once one is back (the first write asks for it).
void prepare() {
  if (console.prepared || !win::hasConsole()) return;
  console.prepared = true;
  if (GetConsoleMode(out(), &console.savedMode)) {
    host::addRestoreHook(restoreMode, true);
    DWORD mode = (console.savedMode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT) &
                 ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
    SetConsoleMode(out(), mode);
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out(), &info)) console.width = info.dwSize.X;
}

bool bufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
  prepare();
  if (GetConsoleScreenBufferInfo(out(), &info) && info.dwSize.X > 0) return true;
  info = {};
  info.dwSize = {80, 25};
  return false;
}

void writeWide(const std::wstring& text) {
  win::needConsole();
  prepare();
  DWORD written;
  WriteConsoleW(out(), text.data(), DWORD(text.size()), &written, nullptr);
}

// --- the console ---

int conColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  bufferInfo(info);
  return info.dwSize.X;
}

int conColumn() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  bufferInfo(info);
  return info.dwCursorPosition.X;
}

void conWrite(const char* text, size_t n) {
  win::needConsole();
  prepare();
  std::wstring wide;
  wide.reserve(n);
  // Control characters become the screen's symbols for them (the PC's
  // glyphs), never the console's controls.
  for (size_t i = 0; i < n; ++i) wide += wchar_t(glyphFromCp437(uint8_t(text[i])));
  writeWide(wide);
}

void conLineEnd() { writeWide(L"\r\n"); }

void conMove(int cells) {
  if (cells == 0) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!bufferInfo(info)) return;
  const int width = info.dwSize.X;
  int at = info.dwCursorPosition.Y * width + info.dwCursorPosition.X + cells;
  if (at < 0) at = 0;
  COORD to{SHORT(at % width), SHORT(at / width)};
  if (to.Y >= info.dwSize.Y) to = {SHORT(width - 1), SHORT(info.dwSize.Y - 1)};
  SetConsoleCursorPosition(out(), to);
}

void conErase(int cells) {
  if (cells <= 0) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!bufferInfo(info)) return;
  DWORD done;
  FillConsoleOutputCharacterW(out(), L' ', DWORD(cells), info.dwCursorPosition, &done);
  FillConsoleOutputAttribute(out(), info.wAttributes, DWORD(cells), info.dwCursorPosition, &done);
}

void conBeep() { writeWide(L"\a"); }

void conSetCursorShape(CursorShape shape) {
  prepare();
  if (!console.cursorSaved) {
    console.cursorSaved = GetConsoleCursorInfo(out(), &console.savedCursor) != 0;
    if (console.cursorSaved) host::addRestoreHook(restoreCursor, true);
  }
  // The console's own shapes: its usual low cursor for overwriting, the
  // full cell for inserting.
  CONSOLE_CURSOR_INFO info = console.savedCursor;
  info.bVisible = TRUE;
  if (shape == CursorShape::Underline) info.dwSize = console.savedCursor.dwSize < 50 ? console.savedCursor.dwSize : 25;
  if (shape == CursorShape::Block) info.dwSize = 100;
  SetConsoleCursorInfo(out(), &info);
}

void ignore() {}

ScreenChange conChanged() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  bufferInfo(info);
  if (info.dwSize.X == console.width) return ScreenChange::None;
  console.width = info.dwSize.X;
  return ScreenChange::Resized;
}

// --- plain text ---

void writeBytes(const std::string& bytes) { host::writeOutput(bytes.data(), bytes.size()); }

int plainColumns() { return 80; }
int plainColumn() { return console.plainColumn; }

// As UTF-8, as on the other desktops: the same transcript everywhere.
void plainWrite(const char* text, size_t n) {
  std::string utf8;
  for (size_t i = 0; i < n; ++i) appendUtf8(utf8, unicodeFromCp437(uint8_t(text[i])));
  writeBytes(utf8);
  console.plainColumn += int(n);
}

void plainLineEnd() {
  writeBytes("\n");  // written as CR LF
  console.plainColumn = 0;
}

void ignoreCells(int) {}
void ignoreShape(CursorShape) {}
ScreenChange unchanged() { return ScreenChange::None; }

constexpr TextScreen kConsole{true,     conColumns, conColumn,         conWrite, conLineEnd, conMove,
                              conErase, conBeep,    conSetCursorShape, ignore,   conChanged};
constexpr TextScreen kPlain{false,       plainColumns, plainColumn, plainWrite, plainLineEnd, ignoreCells,
                            ignoreCells, ignore,       ignoreShape, ignore,     unchanged};

}  // namespace

namespace host {

// A console titles itself after the program it runs.
void titleTerminal(const char*) {}

const TextScreen& textScreen() { return win::outputIsConsole() ? kConsole : kPlain; }

}  // namespace host
