// The adapter's scan-out: what the screen looks like, screen memory through
// the DAC, as 32-bit pixels. Done once per presented frame.
#pragma once

#include <cstdint>

#include "machine/vga.h"

// A DAC component (6 bits) widened to 8 bits, so that 63 becomes 255.
constexpr uint8_t widenComponent(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Each of the DAC's 256 entries (6 bits a component) widened to 8 bits; one
// flat loop over distinct arrays, which the compiler vectorises.
inline void widenDac(const uint8_t dac[256][3], uint8_t out[256][3]) {
  const uint8_t* __restrict from = &dac[0][0];
  uint8_t* __restrict to = &out[0][0];
  for (int i = 0; i < 256 * 3; ++i) to[i] = widenComponent(from[i] & 0x3F);
}

// How a 32-bit pixel holds its colour: 0x00RRGGBB (the window, the terminal,
// the front-end seam), or the bytes red, green, blue, 255 in memory order (a
// browser canvas's image data).
enum class PixelOrder { Xrgb, Rgba };

// The 256 screen colours of the DAC's entries.
void buildColourLookup(const uint8_t dac[256][3], uint32_t lookup[256], PixelOrder order = PixelOrder::Xrgb);

// Converts all 64,000 pixels through `lookup`.
void convertPixels(const uint8_t* pixels, const uint32_t lookup[256], uint32_t* out);

// The live screen (vga::screenMemory through vga::dacRgb) into `out`.
void convertScreen(uint32_t* out, PixelOrder order = PixelOrder::Xrgb);
