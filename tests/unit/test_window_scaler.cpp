// The window's own scaling, for displays without a GPU: nearest to a whole
// multiple, then linearly down, in one pass; or nearest alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

int channel(uint32_t p, int c) { return int(p >> (8 * c) & 0xFF); }

// The two passes done the plain way: the nearest upscale to whole multiples,
// then each output pixel sampled linearly at its centre.
uint32_t reference(const std::vector<uint32_t>& src, int w, int h, int x, int y) {
  const int kx = (w + kW - 1) / kW, ky = (h + kH - 1) / kH;
  const int mw = kW * kx, mh = kH * ky;
  auto up = [&](int px, int py) { return src[size_t(py / ky) * kW + size_t(px / kx)]; };
  double u = std::clamp((x + 0.5) * mw / w - 0.5, 0.0, double(mw - 1));
  double v = std::clamp((y + 0.5) * mh / h - 0.5, 0.0, double(mh - 1));
  int u0 = int(u), v0 = int(v), u1 = std::min(u0 + 1, mw - 1), v1 = std::min(v0 + 1, mh - 1);
  double fu = u - u0, fv = v - v0;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    double top = channel(up(u0, v0), c) * (1 - fu) + channel(up(u1, v0), c) * fu;
    double bottom = channel(up(u0, v1), c) * (1 - fu) + channel(up(u1, v1), c) * fu;
    out |= uint32_t(std::lround(top * (1 - fv) + bottom * fv)) << (8 * c);
  }
  return out;
}

TEST(WindowScaler, MatchesNearestUpThenLinearDownAtAnySize) {
  const std::vector<uint32_t> src = noise();
  struct Size {
    int w, h;
  };
  for (Size s : {Size{960, 600}, Size{640, 400}, Size{960, 720}, Size{700, 525}, Size{333, 250}, Size{1600, 1200}}) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    Scaler scaler;
    scaler.resize(s.w, s.h);
    const int pitch = s.w + 7;  // rows need not be packed
    std::vector<uint32_t> out(size_t(pitch) * size_t(s.h), 0xDEADBEEF);
    scaler.scale(src.data(), out.data(), pitch);
    const bool whole = s.w % kW == 0 && s.h % kH == 0;
    int worst = 0;
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) {
        uint32_t got = out[size_t(y) * size_t(pitch) + size_t(x)];
        if (whole) {
          ASSERT_EQ(got, src[size_t(y * kH / s.h) * kW + size_t(x * kW / s.w)]) << x << "," << y;
        }
        uint32_t want = reference(src, s.w, s.h, x, y);
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(channel(got, c) - channel(want, c)));
      }
      ASSERT_EQ(out[size_t(y) * size_t(pitch) + size_t(s.w)], 0xDEADBEEFu) << "wrote past the row";
    }
    EXPECT_LE(worst, 3) << "beyond the rounding of weights to 1/256 in two directions";
  }
}

TEST(WindowScaler, EverySourcePixelComesOutTheSameSizeWithEdgesOfAtMostOnePixel) {
  // At twice the source or more, a source pixel is at least one solid pixel
  // wide, so no two soft pixels meet.
  for (int size : {333, 700, 959, 1000}) {
    SCOPED_TRACE(size);
    std::vector<Scaler::Tap> taps = Scaler::taps(size, kW);
    std::vector<int> solid(kW, 0);
    bool lastBlended = false;
    for (const Scaler::Tap& t : taps) {
      ASSERT_TRUE(t.second == t.first || t.second == t.first + 1);
      if (t.weight == 0) {
        ++solid[size_t(t.first)];
        lastBlended = false;
      } else {
        if (size >= 2 * kW) {
          EXPECT_FALSE(lastBlended) << "two soft pixels in a row";
        }
        lastBlended = true;
      }
    }
    auto [lo, hi] = std::minmax_element(solid.begin(), solid.end());
    EXPECT_LE(*hi - *lo, 1);
  }
}

// Nearest alone (the Wayland window's device pixels): every output pixel is
// the source pixel under its centre, unmixed, so the picture has no colour
// the source lacks, and each source pixel is a block whose sides differ from
// the others' by a pixel at most.
TEST(WindowScaler, NearestGivesBlocksOfSourcePixelsOnly) {
  const std::vector<uint32_t> src = noise();
  struct Size {
    int w, h;
  };
  for (Size s : {Size{640, 480}, Size{1280, 960}, Size{700, 525}, Size{333, 250}, Size{2560, 1920}}) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    Scaler scaler;
    scaler.resize(s.w, s.h, Scaler::Sampling::Nearest);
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
    for (auto [size, source] : {std::pair{s.w, kW}, std::pair{s.h, kH}}) {
      std::vector<int> width(size_t(source), 0);
      for (const Scaler::Tap& t : Scaler::taps(size, source, Scaler::Sampling::Nearest)) {
        ASSERT_EQ(t.weight, 0u);
        ++width[size_t(t.first)];
      }
      auto [lo, hi] = std::minmax_element(width.begin(), width.end());
      EXPECT_GE(*lo, 1) << "a source pixel left out";
      EXPECT_LE(*hi - *lo, 1);
    }
  }
}

// Opaque, the top byte of every pixel is FFh, and the colours are those of
// the plain scaling, either way of sampling, on either path.
TEST(WindowScaler, OpaqueSetsTheTopByteAndChangesNoColour) {
  const std::vector<uint32_t> src = noise();
  for (Scaler::Sampling sampling : {Scaler::Sampling::Smooth, Scaler::Sampling::Nearest}) {
    for (int w : {640, 700}) {
      SCOPED_TRACE(testing::Message() << w << (sampling == Scaler::Sampling::Nearest ? " nearest" : " smooth"));
      const int h = w * 3 / 4;
      std::vector<uint32_t> plain(size_t(w) * size_t(h)), opaque(plain.size());
      Scaler scaler;
      scaler.resize(w, h, sampling);
      scaler.scale(src.data(), plain.data(), w);
      scaler.setOpaque(true);
      scaler.scale(src.data(), opaque.data(), w);
      for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(opaque[i], plain[i] | 0xFF000000u) << i;
    }
  }
}

// The picture's place: 4:3, centred, as large as fits, in wide, tall and
// exact images.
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
  };
  for (const Case& c : cases) {
    const PictureRect r = pictureRect(c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << " x " << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << " x " << c.h;
    EXPECT_EQ(r.width, c.want.width) << c.w << " x " << c.h;
    EXPECT_EQ(r.height, c.want.height) << c.w << " x " << c.h;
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
