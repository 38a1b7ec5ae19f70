// The windows' own scaling into device pixels, the picture's place and the
// first size.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "frontends/window/scaler.h"
#include "frontends/window/wayland/wayland_sizes.h"

namespace {

constexpr int kW = 320, kH = 200;

std::vector<uint32_t> noise() {
  std::mt19937 rng(7);
  std::vector<uint32_t> p(kW * kH);
  for (uint32_t& v : p) v = rng() & 0xFFFFFF;
  return p;
}

// Every output pixel is the source pixel under its centre, unmixed, so the
// picture has no colour the source lacks, and each source pixel is a block
// whose sides differ from the others' by a pixel at most: at whole
// multiples, odd sizes and full screens. Scaled from colour indices through
// each row's own table, the image is the same.
TEST(WindowScaler, GivesBlocksOfSourcePixelsOnly) {
  std::mt19937 rng(11);
  std::vector<uint8_t> indices(kW * kH);
  for (uint8_t& i : indices) i = uint8_t(rng());
  std::vector<std::vector<uint32_t>> tables(kH, std::vector<uint32_t>(256));
  std::vector<const uint32_t*> rowColours;
  for (auto& table : tables) {
    for (uint32_t& c : table) c = rng() & 0xFFFFFF;
    rowColours.push_back(table.data());
  }
  std::vector<uint32_t> src(kW * kH);
  for (int i = 0; i < kW * kH; ++i) src[size_t(i)] = tables[size_t(i / kW)][indices[size_t(i)]];
  struct Size {
    int w, h;
  };
  for (Size s : {Size{640, 480}, Size{960, 720}, Size{1280, 960}, Size{743, 557}, Size{333, 250}, Size{2560, 1920},
                 Size{960, 600}}) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    Scaler scaler;
    scaler.resize(s.w, s.h);
    const int pitch = s.w + 3;
    std::vector<uint32_t> out(size_t(pitch) * size_t(s.h), 0xDEADBEEF);
    scaler.scale(src.data(), out.data(), pitch);
    for (int y = 0; y < s.h; ++y) {
      const int sy = (2 * y + 1) * kH / (2 * s.h);
      for (int x = 0; x < s.w; ++x) {
        const int sx = (2 * x + 1) * kW / (2 * s.w);
        ASSERT_EQ(out[size_t(y) * size_t(pitch) + size_t(x)], src[size_t(sy) * kW + size_t(sx)]) << x << "," << y;
      }
      ASSERT_EQ(out[size_t(y) * size_t(pitch) + size_t(s.w)], 0xDEADBEEFu) << "wrote past the row";
    }
    std::vector<uint32_t> fromIndices(out.size(), 0xDEADBEEF);
    scaler.scale(indices.data(), rowColours.data(), fromIndices.data(), pitch);
    EXPECT_EQ(fromIndices, out);
    for (auto [size, source] : {std::pair{s.w, kW}, std::pair{s.h, kH}}) {
      std::vector<int> width(size_t(source), 0);
      for (uint16_t p : Scaler::sources(size, source)) ++width[p];
      auto [lo, hi] = std::minmax_element(width.begin(), width.end());
      EXPECT_GE(*lo, 1) << "a source pixel left out";
      EXPECT_LE(*hi - *lo, 1);
    }
  }
}

// Opaque, the top byte of every pixel is FFh, and the colours are those of
// the plain scaling, at a whole multiple across and at another width.
TEST(WindowScaler, OpaqueSetsTheTopByteAndChangesNoColour) {
  const std::vector<uint32_t> src = noise();
  for (int w : {640, 700}) {
    SCOPED_TRACE(w);
    const int h = w * 3 / 4;
    std::vector<uint32_t> plain(size_t(w) * size_t(h)), opaque(plain.size());
    Scaler scaler;
    scaler.resize(w, h);
    scaler.scale(src.data(), plain.data(), w);
    scaler.setOpaque(true);
    scaler.scale(src.data(), opaque.data(), w);
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(opaque[i], plain[i] | 0xFF000000u) << i;
  }
}

// The picture's place: 4:3, centred, as large as fits, in wide, tall and
// exact images, the odd side rounded to the nearest (a width of 1001 holds
// 750.75 rows: 751).
TEST(WindowScaler, PictureRectIsTheLargestCentredFourByThree) {
  struct Case {
    int w, h;
    PictureRect want;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {2048, 1280, {170, 0, 1707, 1280}},
      {640, 800, {0, 160, 640, 480}},
      {333, 250, {0, 0, 333, 250}},
      {1001, 900, {0, 74, 1001, 751}},
      {801, 557, {29, 0, 743, 557}},
  };
  for (const Case& c : cases) {
    const PictureRect r = pictureRect(c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << " x " << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << " x " << c.h;
    EXPECT_EQ(r.width, c.want.width) << c.w << " x " << c.h;
    EXPECT_EQ(r.height, c.want.height) << c.w << " x " << c.h;
  }
}

// The windows' first size: the largest multiple of 320 x 240 within nine
// tenths of the desktop, at least 1, and 2 for a desktop not known.
TEST(WindowScaler, FirstScaleFitsNineTenthsOfTheDesktop) {
  struct Case {
    int width, height, scale;
  };
  for (Case c : {Case{1280, 1024, 3}, Case{1920, 1080, 4}, Case{1024, 768, 2}, Case{800, 600, 2}, Case{640, 480, 1},
                 Case{300, 200, 1}, Case{0, 0, 2}, Case{3840, 2160, 8}}) {
    EXPECT_EQ(firstScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
  }
}

// The Wayland window's first size and its buffers' device pixels, at the
// outputs' integer scale or a fractional one through the viewport.
TEST(WaylandSizes, FirstMultipleAndBufferInDevicePixels) {
  struct First {
    int width, height, scale, multiple;
  };
  for (First c : {First{2048, 1280, 2, 2}, First{1920, 1080, 1, 4}, First{3840, 2160, 2, 4},
                  First{1024, 640, 2, 1}, First{0, 0, 1, 2}}) {
    EXPECT_EQ(firstMultiple(c.width, c.height, c.scale), c.multiple) << c.width << " x " << c.height << " at " << c.scale;
  }
  struct Case {
    int width, height, scale, scale120;
    BufferSize want;
  };
  const Case cases[] = {
      {640, 480, 1, 0, {640, 480, 1}},
      {640, 480, 2, 0, {1280, 960, 2}},
      {640, 480, 3, 0, {1920, 1440, 3}},
      {640, 480, 2, 180, {960, 720, 1}},   // 150 %: the viewport scales, not the buffer
      {640, 480, 1, 150, {800, 600, 1}},   // 125 %
      {333, 250, 1, 150, {416, 313, 1}},   // 416.25 and 312.5, rounded half up
  };
  for (const Case& c : cases) {
    const BufferSize got = bufferSizeFor(c.width, c.height, c.scale, c.scale120);
    EXPECT_EQ(got.width, c.want.width) << c.width << " x " << c.height << " " << c.scale << " " << c.scale120;
    EXPECT_EQ(got.height, c.want.height) << c.width << " x " << c.height << " " << c.scale << " " << c.scale120;
    EXPECT_EQ(got.bufferScale, c.want.bufferScale) << c.width << " x " << c.height;
  }
}

}  // namespace
