#include "machine/scanout.h"

#include <cstring>

void buildColourLookup(const uint8_t dac[256][3], uint32_t lookup[256], PixelOrder order) {
  for (int i = 0; i < 256; ++i) {
    uint32_t r = widenComponent(dac[i][0] & 0x3F);
    uint32_t g = widenComponent(dac[i][1] & 0x3F);
    uint32_t b = widenComponent(dac[i][2] & 0x3F);
    if (order == PixelOrder::Xrgb) {
      lookup[i] = r << 16 | g << 8 | b;
    } else {
      uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), 0xFF};
      std::memcpy(&lookup[i], bytes, sizeof bytes);
    }
  }
}

// A plain table walk: the compiler's vectorised form of this loop beat every
// hand-unrolled and gather variant measured here.
void convertPixels(const uint8_t* pixels, const uint32_t lookup[256], uint32_t* out) {
  for (int i = 0; i < vga::kScreenBytes; ++i) out[i] = lookup[pixels[i]];
}

void convertScreen(uint32_t* out, PixelOrder order) {
  uint32_t lookup[256];
  buildColourLookup(vga::dacRgb, lookup, order);
  convertPixels(vga::screenMemory, lookup, out);
}
