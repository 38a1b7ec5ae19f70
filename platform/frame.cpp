#include "platform/frame.h"

void buildColourLookup(const uint8_t dac[256][3], uint32_t lookup[256]) {
  for (int i = 0; i < 256; ++i) {
    lookup[i] = uint32_t(widenComponent(dac[i][0] & 0x3F)) << 16 |
                uint32_t(widenComponent(dac[i][1] & 0x3F)) << 8 | widenComponent(dac[i][2] & 0x3F);
  }
}

void convertPixels(const uint8_t* pixels, const uint32_t lookup[256], uint32_t* out) {
  for (int i = 0; i < vga::kScreenBytes; i += 8) {
    out[i + 0] = lookup[pixels[i + 0]];
    out[i + 1] = lookup[pixels[i + 1]];
    out[i + 2] = lookup[pixels[i + 2]];
    out[i + 3] = lookup[pixels[i + 3]];
    out[i + 4] = lookup[pixels[i + 4]];
    out[i + 5] = lookup[pixels[i + 5]];
    out[i + 6] = lookup[pixels[i + 6]];
    out[i + 7] = lookup[pixels[i + 7]];
  }
}

void convertScreen(uint32_t* out) {
  uint32_t lookup[256];
  buildColourLookup(vga::dacRgb, lookup);
  convertPixels(vga::screenMemory, lookup, out);
}
