#include "runtime/graphics.h"

#include <cstring>

#include "host/host.h"
#include "runtime/program.h"
#include "runtime/timing.h"

GraphicsState graphics;

void resetGraphicsState() {
  graphics = GraphicsState{0, 0, vga::kWidth - 1, vga::kHeight - 1, 0, 0, 15, 0, vga::kWidth / 2, vga::kHeight / 2};
}

namespace {

// The adapter's part of the mode set: the screen cleared and the palette
// loaded, before any display shows them.
void switchAdapter() {
  vga::enterMode13();
  resetGraphicsState();
}

}  // namespace

void setGraphicsMode(int16_t mode) {
  if (vga::videoMode == mode) return;
  if (mode != vga::kGraphicsMode) reportRuntimeError(kErrorIllegalFunctionCall, 0x0011);
  // The mode counts as entered only once a display shows it.
  const int16_t before = vga::videoMode;
  switchAdapter();
  vga::videoMode = before;
  if (!host::openDisplay(programTitle())) reportRuntimeError(kErrorIllegalFunctionCall, 0x0011);
  if (!host::acceptFlashing(programTitle(), colourCycle_s())) endProgram();
  vga::videoMode = mode;
}

void enterGraphicsHeadless() {
  vga::reset();
  switchAdapter();
}

void clearScreen(int16_t selector) {
  if (selector < -1 || selector > 2) reportRuntimeError(kErrorIllegalFunctionCall, 0x0019);
  if (vga::videoMode != vga::kGraphicsMode) return;
  std::memset(vga::screenMemory, uint8_t(graphics.background), sizeof vga::screenMemory);
  vga::screenChanged = true;
  graphics.cursorX = vga::kWidth / 2;
  graphics.cursorY = vga::kHeight / 2;
}
