#include "frontends/window/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "machine/vga.h"

namespace {

// (256 - w) parts of a and w parts of b, channel by channel.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  uint32_t rb = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8;
  uint32_t g = ((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

inline uint32_t sample(const uint32_t* row, const Scaler::Tap& c) {
  return c.weight ? mix(row[c.first], row[c.second], c.weight) : row[c.first];
}

}  // namespace

std::vector<Scaler::Tap> Scaler::taps(int outputSize, int sourceSize) {
  std::vector<Tap> taps(size_t(std::max(outputSize, 0)));
  if (outputSize <= 0) return taps;
  // The whole multiple at or above the output, and linear sampling of it at
  // each output pixel's centre, as a GPU samples a texture.
  const int k = (outputSize + sourceSize - 1) / sourceSize;
  const int m = sourceSize * k;
  for (int i = 0; i < outputSize; ++i) {
    double u = (i + 0.5) * double(m) / outputSize - 0.5;
    u = std::clamp(u, 0.0, double(m - 1));
    int p0 = int(std::floor(u));
    int p1 = std::min(p0 + 1, m - 1);
    uint32_t w = uint32_t(std::lround((u - p0) * 256));
    Tap& t = taps[size_t(i)];
    t.first = p0 / k;
    t.second = p1 / k;
    if (w == 256) t.first = t.second, w = 0;
    t.weight = t.first == t.second ? 0 : w;
    if (t.weight == 0) t.second = t.first;
  }
  return taps;
}

void Scaler::resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  columns_ = taps(width, vga::kWidth);
  rows_ = taps(height, vga::kHeight);
}

void Scaler::scale(const uint32_t* pixels, uint32_t* out, int pitch) const {
  for (int y = 0; y < height_; ++y) {
    uint32_t* dst = out + size_t(y) * size_t(pitch);
    const Tap& r = rows_[size_t(y)];
    // Most rows repeat the one above: the picture is taller than its source.
    if (y > 0 && r == rows_[size_t(y) - 1]) {
      std::memcpy(dst, dst - pitch, size_t(width_) * 4);
      continue;
    }
    const uint32_t* a = pixels + size_t(r.first) * vga::kWidth;
    if (r.weight == 0) {
      for (int x = 0; x < width_; ++x) dst[x] = sample(a, columns_[size_t(x)]);
    } else {
      const uint32_t* b = pixels + size_t(r.second) * vga::kWidth;
      for (int x = 0; x < width_; ++x) {
        const Tap& c = columns_[size_t(x)];
        dst[x] = mix(sample(a, c), sample(b, c), r.weight);
      }
    }
  }
}
