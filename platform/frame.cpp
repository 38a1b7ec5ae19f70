#include "platform/frame.h"


void buildColourLookup(const uint8_t dac[256][3], uint32_t lookup[256]) {
  for (int i = 0; i < 256; ++i) {
    lookup[i] = uint32_t(widenComponent(dac[i][0] & 0x3F)) << 16 |
                uint32_t(widenComponent(dac[i][1] & 0x3F)) << 8 | widenComponent(dac[i][2] & 0x3F);
  }
}

// A plain table walk: the compiler's vectorised form of this loop beat every
// hand-unrolled and gather variant measured here.
void convertPixels(const uint8_t* pixels, const uint32_t lookup[256], uint32_t* out) {
  for (int i = 0; i < vga::kScreenBytes; ++i) out[i] = lookup[pixels[i]];
}

void convertScreen(uint32_t* out) {
  uint32_t lookup[256];
  buildColourLookup(vga::dacRgb, lookup);
  convertPixels(vga::screenMemory, lookup, out);
}
