/*
 * Holds the adapter's memory and registers, which the inline port functions change directly, and
 * puts them into the power-on or mode 13h state. The default palette is built at compile time, so
 * a mode set only copies it into the DAC.
 */
#include "machine/vga.h"

#include <array>
#include <cstring>

namespace vga {

uint8_t screenMemory[kScreenBytes];
// Starts true so that the first publication includes the screen.
bool screenChanged = true;
uint8_t dacRgb[256][3];
uint8_t dacWriteIndex;
uint8_t dacWritePhase;
uint8_t dacReadIndex;
uint8_t dacReadPhase;
uint8_t dacState;
DacPortCounts dacPortCounts;

int16_t videoMode = kTextMode;

namespace {

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// The mode-set palette: the sixteen standard colours, a sixteen-step grey
// ramp, nine blocks of 24 hues (three intensities by three saturations) and
// eight blacks.
constexpr Palette makeDefaultPalette() {
  Palette p{};
  for (int i = 0; i < 16; ++i) {
    int lo = (i & 8) ? 21 : 0;
    int r = ((i & 4) ? 42 : 0) + lo;
    int g = ((i & 2) ? 42 : 0) + lo;
    int b = ((i & 1) ? 42 : 0) + lo;
    if (i == 6) g = 21;  // brown, not dark yellow
    p[i] = {uint8_t(r), uint8_t(g), uint8_t(b)};
  }
  for (int i = 0; i < 16; ++i) {
    // Adding 7 rounds to the nearest level: steps 1, 8 and 15 give 4, 34 and 63.
    int v = (i * 63 + 7) / 15;
    p[16 + i] = {uint8_t(v), uint8_t(v), uint8_t(v)};
  }
  const int highs[3] = {63, 28, 16};
  int entry = 32;
  for (int intensity = 0; intensity < 3; ++intensity) {
    for (int saturation = 0; saturation < 3; ++saturation) {
      int hi = highs[intensity];
      int lo = hi * (saturation == 0 ? 0 : saturation == 1 ? 4 : 6) / 8;
      // 24 hues round the colour wheel: blue, magenta, red, yellow, green, cyan.
      for (int h = 0; h < 24; ++h) {
        int seg = h / 4, step = h % 4;
        // With hi 63 and lo 0, steps 0 to 3 give up 0, 15, 31, 47 and down 63, 48, 32, 16; the
        // next segment starts at the end value.
        int up = lo + (hi - lo) * step / 4;
        int down = hi - (hi - lo) * step / 4;
        int r = lo, g = lo, b = lo;
        switch (seg) {
          case 0: b = hi; r = up; break;
          case 1: r = hi; b = down; break;
          case 2: r = hi; g = up; break;
          case 3: g = hi; r = down; break;
          case 4: g = hi; b = up; break;
          case 5: b = hi; g = down; break;
        }
        p[entry++] = {uint8_t(r), uint8_t(g), uint8_t(b)};
      }
    }
  }
  // Entries 248..255 stay black.
  return p;
}

constexpr Palette kDefault = makeDefaultPalette();

}  // namespace


// Stores straight into dacRgb, so the port counts and index registers stay as they are.
void loadDefaultPalette() {
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) dacRgb[i][c] = kDefault[i][c] & 0x3F;
}

void enterMode13() {
  std::memset(screenMemory, 0, sizeof screenMemory);
  screenChanged = true;
  loadDefaultPalette();
  videoMode = kGraphicsMode;
}

// The port counts are not cleared and go on from their old values.
void reset() {
  std::memset(screenMemory, 0, sizeof screenMemory);
  screenChanged = true;
  std::memset(dacRgb, 0, sizeof dacRgb);
  dacWriteIndex = dacWritePhase = dacReadIndex = dacReadPhase = dacState = 0;
  videoMode = kTextMode;
}

}  // namespace vga
