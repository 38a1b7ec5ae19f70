// The sixel picture: where it lies, that its image decodes to the picture's
// indices at every sixel pixel (rows by nearest pixel, columns as blocks),
// and that after the first frame only changed registers are sent.
#include "frontends/terminal/sixel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/vga.h"

namespace {

// A small sixel decoder: the raster size, the registers defined, and each
// pixel's register (-1 where none was drawn).
struct Decoded {
  int width = 0, height = 0;
  int defined[256][3];
  int definedCount = 0;
  std::vector<int> pixels;  // width x height once the raster is known
};

Decoded decodeSixel(const std::string& bytes) {
  Decoded d;
  std::memset(d.defined, -1, sizeof d.defined);
  size_t at = bytes.find("\x1bP");
  EXPECT_NE(at, std::string::npos);
  at = bytes.find('q', at) + 1;
  auto number = [&] {
    int v = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') v = v * 10 + (bytes[at++] - '0');
    return v;
  };
  int x = 0, band = 0, colour = 0;
  while (at < bytes.size() && bytes[at] != '\x1b') {
    const char c = bytes[at++];
    if (c == '"') {
      number(), ++at, number(), ++at;
      d.width = number(), ++at;
      d.height = number();
      d.pixels.assign(size_t(d.width) * size_t(d.height), -1);
    } else if (c == '#') {
      colour = number();
      if (at < bytes.size() && bytes[at] == ';') {
        ++at;
        EXPECT_EQ(number(), 2);
        for (int k = 0; k < 3; ++k) ++at, d.defined[colour][k] = number();
        ++d.definedCount;
      }
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0;
      band += 6;
    } else {
      int repeat = 1;
      char sixel = c;
      if (c == '!') {
        repeat = number();
        sixel = bytes[at++];
      }
      EXPECT_GE(sixel, 63);
      EXPECT_LE(sixel, 126);
      for (int i = 0; i < repeat; ++i, ++x)
        for (int bit = 0; bit < 6; ++bit)
          if ((sixel - 63) >> bit & 1) {
            EXPECT_LT(x, d.width);
            EXPECT_LT(band + bit, d.height);
            if (x < d.width && band + bit < d.height) d.pixels[size_t(band + bit) * size_t(d.width) + size_t(x)] = colour;
          }
    }
  }
  return d;
}

TEST(TerminalSixel, FitsTheLargestWholeScaleAboveTheLastRowCentred) {
  struct Case {
    int cols, rows, cellW, cellH, mostW, mostH;
    term::SixelFit want;
  };
  const Case table[] = {
      // xterm 160 x 50 with 6 x 13 cells: 960 x 637 pixels above the last row.
      {160, 50, 6, 13, 0, 0, {2, 640, 480, 26, 6}},
      // kitty-sized cells, a large terminal: scale 4.
      {200, 60, 9, 18, 0, 0, {4, 1280, 960, 28, 2}},
      // The terminal's largest image caps it.
      {200, 60, 9, 18, 1000, 600, {2, 640, 480, 64, 16}},
      // Too small in pixels, or cells unknown: none.
      {80, 24, 3, 10, 0, 0, {}},
      {160, 50, 0, 0, 0, 0, {}},
      {160, 1, 6, 13, 0, 0, {}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << " cells of " << c.cellW << " x " << c.cellH);
    EXPECT_EQ(term::fitSixel(c.cols, c.rows, c.cellW, c.cellH, c.mostW, c.mostH), c.want);
  }
}

TEST(TerminalSixel, TheImageIsThePictureAtEverySixelPixel) {
  std::vector<uint8_t> indices(vga::kScreenBytes);
  for (int y = 0; y < vga::kHeight; ++y)
    for (int x = 0; x < vga::kWidth; ++x) indices[size_t(y * vga::kWidth + x)] = uint8_t((x / 3 + y * 7) % 256);
  uint8_t dac[256][3];
  for (int i = 0; i < 256; ++i) dac[i][0] = dac[i][1] = dac[i][2] = uint8_t(i % 64);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    term::SixelFit fit{scale, 320 * scale, 240 * scale, 0, 0};
    std::string out;
    term::encodeSixelImage(indices.data(), dac, fit, out);
    // P2 defaulted: a set register recolours what was drawn in it.
    EXPECT_EQ(out.compare(0, 4, "\x1bPq\""), 0);
    const Decoded d = decodeSixel(out);
    ASSERT_EQ(d.width, 320 * scale);
    ASSERT_EQ(d.height, 240 * scale);
    EXPECT_EQ(d.definedCount, 256);
    EXPECT_EQ(d.defined[63][0], 100);
    EXPECT_EQ(d.defined[32][1], 51);  // 32 * 100 / 63, rounded
    int wrong = 0;
    std::vector<int> rowsOf(vga::kHeight);
    for (int y = 0; y < d.height; ++y) {
      const int source = (2 * y + 1) * vga::kHeight / (2 * d.height);
      ++rowsOf[size_t(source)];
      for (int x = 0; x < d.width; ++x)
        wrong += d.pixels[size_t(y * d.width + x)] != indices[size_t(source * vga::kWidth + x / scale)];
    }
    EXPECT_EQ(wrong, 0);
    // Every source row is shown, each as 6 * scale / 5 rows rounded either way.
    for (int n : rowsOf) {
      EXPECT_GE(n, 6 * scale / 5);
      EXPECT_LE(n, (6 * scale + 4) / 5);
    }
  }
}

TEST(TerminalSixel, AfterTheFirstFrameOnlyChangedRegistersAreSent) {
  std::vector<uint8_t> indices(vga::kScreenBytes, 5);
  uint8_t dac[256][3] = {};
  term::SixelPicture picture;
  picture.resize(160, 50, 6, 13);
  std::string out;
  picture.encode(indices.data(), dac, out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\x1b[7;27H\x1bPq\"1;1;640;480"), std::string::npos) << "not drawn at its place";
  picture.encode(indices.data(), dac, out);
  EXPECT_EQ(out, "") << "nothing changed, nothing sent";
  dac[7][1] = 63;
  dac[200][2] = 1;
  picture.encode(indices.data(), dac, out);
  EXPECT_EQ(out, "\x1bPq#7;2;0;100;0#200;2;0;0;2\x1b\\");
  // A register set back by a stop, or a changed picture: drawn whole again.
  picture.forgetPalette();
  picture.encode(indices.data(), dac, out);
  EXPECT_NE(out.find("\"1;1;640;480"), std::string::npos);
  indices[1000] = 9;
  picture.encode(indices.data(), dac, out);
  EXPECT_NE(out.find("\"1;1;640;480"), std::string::npos);
}

}  // namespace
