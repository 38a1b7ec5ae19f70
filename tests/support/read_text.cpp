// Reads a capture of the window's picture (a PNG filling exactly its 4:3
// area) and prints the text drawn there in the window's own font, a line a
// row of cells, trailing blanks dropped: what the first-run warning says, as
// a user sees it. A dot is lit where its middle is bright in green (white and
// grey, not the banner's red or black). For the end-to-end test.

#include <cstdio>
#include <string>
#include <vector>

#include "frontends/warning/warning_screen.h"
#include "support/capture_png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_text CAPTURE.png\n");
    return 2;
  }
  Capture capture;
  if (!readCapture("read_text", argv[1], capture)) return 1;
  const std::vector<uint8_t>& rgb = capture.rgb;
  const int w = capture.width, h = capture.height;
  auto lit = [&](int x, int y) {
    const int cx = int((x + 0.5) * w / vga::kWidth), cy = int((y + 0.5) * h / vga::kHeight);
    return rgb[(size_t(cy) * w + cx) * 3 + 1] >= 96;
  };
  // Every character the font has, to match cells against.
  std::string alphabet;
  for (int c = 33; c < 127; ++c)
    for (int row = 0; row < kGlyphHeight; ++row)
      if (glyphRow(char(c), row)) {
        alphabet += char(c);
        break;
      }
  for (int top = 0; top + kWarningCellHeight <= vga::kHeight; top += kWarningCellHeight) {
    std::string line;
    for (int left = 0; left + kWarningCellWidth <= vga::kWidth; left += kWarningCellWidth) {
      char found = '?';
      uint8_t cell[kGlyphHeight];
      bool blank = true;
      for (int y = 0; y < kGlyphHeight; ++y) {
        cell[y] = 0;
        for (int x = 0; x < kGlyphWidth; ++x)
          if (lit(left + x, top + y)) cell[y] |= uint8_t(1u << (kGlyphWidth - 1 - x));
        blank = blank && cell[y] == 0;
      }
      if (blank) found = ' ';
      for (char c : alphabet) {
        bool same = true;
        for (int y = 0; y < kGlyphHeight && same; ++y) same = glyphRow(c, y) == cell[y];
        if (same) found = c;
      }
      line += found;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
