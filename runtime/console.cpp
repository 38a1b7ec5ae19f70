#include "runtime/console.h"

#include "host/host.h"
#include "machine/codepage.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "runtime/keyboard.h"
#include "runtime/line_editor.h"
#include "runtime/line_view.h"
#include "runtime/number.h"
#include "runtime/program.h"
#include "runtime/timing.h"

namespace console {

namespace {

// Address shown when the input ends while a line is awaited.
constexpr uint16_t kInputLineOffset = 0x0032;

void write(const host::TextScreen& screen, std::string_view text) { screen.write(text.data(), text.size()); }

// "*Break*" after the typed text, the pause, and a normal end.
[[noreturn]] void breakProgram(const host::TextScreen& screen) {
  write(screen, "*Break*");
  // The pause starts with its own line end. Without the pause, output to a
  // file or pipe ends here, as on the PC; on a terminal the shell's prompt,
  // which (unlike DOS's) starts where the cursor is, gets a row of its own.
  if (stdinRedirected() && !stdoutRedirected()) screen.lineEnd();
  screen.flush();
  flushKeys();
  pauseAfterError();
  finishProgram(0);
}

}  // namespace

int nextKeyboardKey() {
  uint16_t code;
  for (;;) {
    holdWhilePaused();
    if (keybuf::take(code)) return code;
    switch (host::textScreen().changed()) {
      case host::ScreenChange::Resized: return kKeyResized;
      case host::ScreenChange::Resumed: return kKeyResumed;
      case host::ScreenChange::None: break;
    }
    host::waitForKey(100);
  }
}

namespace {

int keyFromInputByte(int b) {
  if (b == '\r') {
    // The line ends at once, even on a live pipe; the LF of a CR LF is dropped
    // whenever it comes.
    host::skipInputByteIf('\n');
    return keys::kEnter;
  }
  // Text files here end their lines with LF alone.
  if (b == '\n') return keys::kEnter;
  return keys::charKey(static_cast<uint8_t>(b));
}

struct InputText {
  Utf8Decoder utf8;
  int queued = -1;  // a key decoded along with the one returned
};
InputText inputText;

}  // namespace

int nextInputKey() {
  if (inputText.queued >= 0) {
    int key = inputText.queued;
    inputText.queued = -1;
    return key;
  }
  for (;;) {
    int b = host::readInputByte();
    if (b < 0) return -1;
    int text = -1;
    bool taken = inputText.utf8.feed(static_cast<uint8_t>(b),
                                     [&](char32_t c) { text = keys::charKey(cp437FromUnicode(c)); });
    if (taken) {
      if (text >= 0) return text;
      continue;
    }
    int key = keyFromInputByte(b);
    if (text < 0) return key;
    inputText.queued = key;  // a broken sequence before an ASCII byte
    return text;
  }
}

void printLine(const host::TextScreen& screen, std::string_view text) {
  int column = screen.column();
  if (column != 0 && static_cast<int>(text.size()) > screen.columns() - column) screen.lineEnd();
  write(screen, text);
  screen.lineEnd();
  screen.flush();
}

std::string editLine(const host::TextScreen& screen, NextKey next, bool live, std::string_view prompt) {
  LineEditor ed;
  ed.reset();
  size_t shown = 0;
  if (live) screen.setCursorShape(host::CursorShape::Underline);
  screen.flush();
  for (;;) {
    int key = next();
    if (key == kKeyResized || key == kKeyResumed) {
      if (live) showAfresh(screen, ed, key == kKeyResumed ? prompt : std::string_view(), key == kKeyResumed, shown);
      screen.flush();
      continue;
    }
    if (key < 0) {
      if (live) screen.setCursorShape(host::CursorShape::Normal);
      screen.flush();
      reportRuntimeError(kErrorInputPastEnd, kInputLineOffset);
    }
    EditEffect effect = ed.feed(static_cast<uint16_t>(key));
    if (live) {
      showEdit(screen, ed, effect, shown);
    } else if (effect.beep) {
      screen.beep();
    }
    if (effect.action != EditAction::None) {
      if (live) {
        moveWithinLine(screen, ed.line.size(), shown);
        screen.setCursorShape(host::CursorShape::Normal);
      } else {
        write(screen, ed.line);  // the line as it was finally typed
      }
      if (effect.action == EditAction::Break) breakProgram(screen);
      screen.flush();
      return ed.line;
    }
    screen.flush();
  }
}

int32_t inputLong(const host::TextScreen& screen, NextKey next, bool live) {
  for (;;) {
    write(screen, "? ");
    std::string line = editLine(screen, next, live, "? ");
    screen.lineEnd();
    ParseResult result = parseLong(line);
    if (result.status == ParseStatus::Ok) {
      screen.flush();
      return result.value;
    }
    screen.lineEnd();
    if (const char* message = parseMessage(result.status)) {
      write(screen, message);
      screen.lineEnd();
    }
    write(screen, "Redo from start");
    screen.lineEnd();
  }
}

}  // namespace console

void printLine(std::string_view text) { console::printLine(host::textScreen(), text); }

int32_t inputLong() {
  // A program that reads a line on the terminal names it while it runs.
  host::titleTerminal(programTitle());
  const host::TextScreen& screen = host::textScreen();
  if (stdinRedirected()) return console::inputLong(screen, console::nextInputKey, false);
  return console::inputLong(screen, console::nextKeyboardKey, screen.editable);
}
