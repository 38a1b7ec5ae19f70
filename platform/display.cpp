#include "platform/display.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frontend.h"
#include "platform/process.h"

namespace {

bool graphicsEntered = false;

void leaveGraphics() { closeDisplay(); }

// Async-signal-safe: the mode set back to text clears the text screen, which
// here is the terminal the program was started from.
void clearTextScreen() {
  if (graphicsEntered && !stdoutRedirected()) {
    static const char kClear[] = "\x1b[H\x1b[2J";
    writeWithin(STDOUT_FILENO, kClear, sizeof kClear - 1, 200);
  }
}

}  // namespace

void setGraphicsMode(int16_t mode) {
  if (vga::videoMode == mode) return;
  if (mode != vga::kGraphicsMode) reportRuntimeError(kErrorIllegalFunctionCall, 0x0011);
  const Frontend* frontend = chooseFrontend();
  if (!frontend) {
    std::fprintf(stderr, "whirl: WHIRL_DISPLAY=%s is not a display (use window, terminal or headless)\n",
                 std::getenv("WHIRL_DISPLAY"));
  }
  // The screen is cleared and the palette loaded before the display shows it.
  std::memset(vga::screenMemory, 0, sizeof vga::screenMemory);
  vga::resetGraphicsState();
  vga::loadDefaultPalette();
  // Hook order matters: hooks run newest first, so on a normal end the
  // display closes first, then whatever the front-end put back on its own,
  // and the text screen is cleared last.
  static bool hooksAdded = false;
  if (!hooksAdded) addRestoreHook(clearTextScreen, true);
  // No window to be had: the terminal, when the program runs in one.
  bool opened = frontend && openDisplay(frontend, programTitle());
  if (!opened && frontend) {
    if (const Frontend* fallback = fallbackFrontend()) opened = openDisplay(fallback, programTitle());
  }
  if (!opened) reportRuntimeError(kErrorIllegalFunctionCall, 0x0011);
  if (!hooksAdded) addRestoreHook(leaveGraphics, false);
  hooksAdded = true;
  graphicsEntered = true;
  vga::videoMode = mode;
}

void clearScreen(int16_t selector) {
  if (selector < -1 || selector > 2) reportRuntimeError(kErrorIllegalFunctionCall, 0x0019);
  if (vga::videoMode != vga::kGraphicsMode) return;
  std::memset(vga::screenMemory, uint8_t(vga::graphics.background), sizeof vga::screenMemory);
  vga::graphics.cursorX = vga::kWidth / 2;
  vga::graphics.cursorY = vga::kHeight / 2;
}
