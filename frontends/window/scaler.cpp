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

// mix() of two rows of `n` pixels, a byte at a time in 16 bits (255 x 256
// fits), which vectorises better than its 32-bit form; the pixels' top
// bytes are 0.
void mixRows(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, int n) {
  const uint8_t* __restrict a8 = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* __restrict b8 = reinterpret_cast<const uint8_t*>(b);
  uint8_t* __restrict d8 = reinterpret_cast<uint8_t*>(out);
  const uint16_t w = uint16_t(weight), v = uint16_t(256 - weight);
  for (int i = 0; i < 4 * n; ++i) {
    const uint16_t sum = uint16_t(uint16_t(a8[i] * v) + uint16_t(b8[i] * w));
    d8[i] = uint8_t(sum >> 8);
  }
}

// Each of the 320 pixels `k` times over, with `k` known to the compiler, and
// `top` set in each.
template <int k>
void repeatPixels(const uint32_t* __restrict a, uint32_t* __restrict w, uint32_t top) {
  for (int x = 0; x < vga::kWidth; ++x)
    for (int i = 0; i < k; ++i) w[x * k + i] = a[x] | top;
}
using Repeat = void (*)(const uint32_t*, uint32_t*, uint32_t);
constexpr Repeat repeatFor[9] = {nullptr,          repeatPixels<1>, repeatPixels<2>, repeatPixels<3>, repeatPixels<4>,
                                 repeatPixels<5>, repeatPixels<6>, repeatPixels<7>, repeatPixels<8>};

}  // namespace

std::vector<Scaler::Tap> Scaler::taps(int outputSize, int sourceSize, Sampling sampling) {
  std::vector<Tap> taps(size_t(std::max(outputSize, 0)));
  if (outputSize <= 0) return taps;
  if (sampling == Sampling::Nearest) {
    // The source pixel under each output pixel's centre.
    for (int i = 0; i < outputSize; ++i) {
      const int p = int((int64_t(2 * i + 1) * sourceSize) / (2 * int64_t(outputSize)));
      taps[size_t(i)].first = taps[size_t(i)].second = std::min(p, sourceSize - 1);
    }
    return taps;
  }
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

void Scaler::resize(int width, int height, Sampling sampling) {
  if (width == width_ && height == height_ && sampling == sampling_) return;
  width_ = width;
  height_ = height;
  sampling_ = sampling;
  columns_ = taps(width, vga::kWidth, sampling);
  columnsPure_ = std::all_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight == 0; });
  columnSource_.resize(columns_.size());
  for (size_t x = 0; x < columns_.size(); ++x) columnSource_[x] = uint16_t(columns_[x].first);
  rows_ = taps(height, vga::kHeight, sampling);
}

// Locals and restrict, so that the loops below are vectorised: the stores
// to 32-bit pixels could otherwise alias the sizes kept as int.
void Scaler::scale(const uint32_t* pixels, uint32_t* out, int pitch) const {
  const int width = width_, height = height_;
  const uint32_t top = topByte_;
  if (width % vga::kWidth == 0 && width / vga::kWidth <= 8) {
    // A whole multiple across: each output row is a source row, or a mix of
    // two, with each pixel repeated; mixing before repeating gives the same
    // pixels and writes each output pixel once.
    // The row is widened in a buffer that stays in cache and copied out
    // whole: repeated stores straight into the window's image, which is not
    // in cache, cost a read of every line first.
    const Repeat repeat = repeatFor[width / vga::kWidth];
    uint32_t mixed[vga::kWidth];
    wide_.resize(size_t(width));
    uint32_t* const wideRow = wide_.data();
    for (int y = 0; y < height; ++y) {
      const Tap r = rows_[size_t(y)];
      // Most rows repeat the one above: the picture is taller than its source.
      if (y == 0 || !(r == rows_[size_t(y) - 1])) {
        const uint32_t* row = pixels + size_t(r.first) * vga::kWidth;
        if (r.weight != 0) {
          mixRows(row, pixels + size_t(r.second) * vga::kWidth, r.weight, mixed, vga::kWidth);
          row = mixed;
        }
        repeat(row, wideRow, top);
      }
      std::memcpy(out + size_t(y) * size_t(pitch), wideRow, size_t(width) * 4);
    }
    return;
  }
  // Each source row widened once; then every output row is a copy of one of
  // them or a mix of two, the same sums as sampling both per output pixel.
  wide_.resize(size_t(width) * vga::kHeight);
  uint32_t* const wide = wide_.data();
  const Tap* const columns = columns_.data();
  const uint16_t* const source = columnSource_.data();
  for (int sy = 0; sy < vga::kHeight; ++sy) {
    const uint32_t* __restrict a = pixels + size_t(sy) * vga::kWidth;
    uint32_t* __restrict w = wide + size_t(sy) * size_t(width);
    if (columnsPure_) {
      // No column mixes two source pixels: each takes one as it is.
      for (int x = 0; x < width; ++x) w[x] = a[source[x]] | top;
    } else {
      for (int x = 0; x < width; ++x) w[x] = sample(a, columns[x]) | top;
    }
  }
  for (int y = 0; y < height; ++y) {
    uint32_t* __restrict dst = out + size_t(y) * size_t(pitch);
    const Tap r = rows_[size_t(y)];
    const uint32_t* __restrict a = wide + size_t(r.first) * size_t(width);
    if (r.weight == 0) {
      std::memcpy(dst, a, size_t(width) * 4);
    } else {
      mixRows(a, wide + size_t(r.second) * size_t(width), r.weight, dst, width);
    }
  }
}

PictureRect pictureRect(int width, int height) {
  PictureRect r;
  if (int64_t(width) * 3 > int64_t(height) * 4) {
    r.height = height;
    r.width = int(std::lround(height * 4.0 / 3.0));
  } else {
    r.width = width;
    r.height = int(std::lround(width * 3.0 / 4.0));
  }
  r.x = (width - r.width) / 2;
  r.y = (height - r.height) / 2;
  return r;
}

void fillAround(uint32_t* image, int pitch, int width, int height, const PictureRect& picture, uint32_t colour) {
  for (int y = 0; y < height; ++y) {
    uint32_t* row = image + size_t(y) * size_t(pitch);
    if (y < picture.y || y >= picture.y + picture.height) {
      std::fill(row, row + width, colour);
    } else {
      std::fill(row, row + picture.x, colour);
      std::fill(row + picture.x + picture.width, row + width, colour);
    }
  }
}
