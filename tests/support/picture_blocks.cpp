// Reads a capture of the picture (a PNG filling exactly the 4:3 picture
// area) and says how crisp its pixels are: each of the 320 x 200 picture
// pixels should be a block of device pixels of the colour at its centre.
// Prints "off OFF of TOTAL" (device pixels whose colour is not their block's
// centre's) and "colours N" (distinct colours in the capture). For the
// end-to-end test of the Wayland window.

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "support/capture_png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_blocks CAPTURE.png\n");
    return 2;
  }
  Capture capture;
  if (!readCapture("picture_blocks", argv[1], capture)) return 1;
  const std::vector<uint8_t>& rgb = capture.rgb;
  const long w = capture.width, h = capture.height;
  auto at = [&](long x, long y) {
    const uint8_t* p = &rgb[size_t(y * w + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  long off = 0;
  std::set<uint32_t> colours;
  for (long y = 0; y < h; ++y) {
    const long sy = (2 * y + 1) * 200 / (2 * h);  // the picture row this device row shows
    const long cy = long((sy + 0.5) * double(h) / 200);
    for (long x = 0; x < w; ++x) {
      const long sx = (2 * x + 1) * 320 / (2 * w);
      const long cx = long((sx + 0.5) * double(w) / 320);
      const uint32_t c = at(x, y);
      colours.insert(c);
      if (c != at(cx, cy)) ++off;
    }
  }
  std::printf("off %ld of %ld\ncolours %zu\n", off, w * h, colours.size());
  return 0;
}
