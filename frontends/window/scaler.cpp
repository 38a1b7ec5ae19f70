#include "frontends/window/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "machine/vga.h"

namespace {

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

// The same from colour indices through a row's colours.
template <int k>
void repeatIndexed(const uint8_t* __restrict a, const uint32_t* __restrict colours, uint32_t* __restrict w,
                   uint32_t top) {
  for (int x = 0; x < vga::kWidth; ++x) {
    const uint32_t v = colours[a[x]] | top;
    for (int i = 0; i < k; ++i) w[x * k + i] = v;
  }
}
using RepeatIndexed = void (*)(const uint8_t*, const uint32_t*, uint32_t*, uint32_t);
constexpr RepeatIndexed repeatIndexedFor[9] = {nullptr,          repeatIndexed<1>, repeatIndexed<2>,
                                               repeatIndexed<3>, repeatIndexed<4>, repeatIndexed<5>,
                                               repeatIndexed<6>, repeatIndexed<7>, repeatIndexed<8>};

// The whole multiple across (up to 8), or 0.
int wholeMultiple(int width) { return width % vga::kWidth == 0 && width / vga::kWidth <= 8 ? width / vga::kWidth : 0; }

}  // namespace

std::vector<uint16_t> Scaler::sources(int outputSize, int sourceSize) {
  std::vector<uint16_t> taken(size_t(std::max(outputSize, 0)));
  for (int i = 0; i < outputSize; ++i) {
    const int64_t p = (int64_t(2 * i + 1) * sourceSize) / (2 * int64_t(outputSize));
    taken[size_t(i)] = uint16_t(std::min<int64_t>(p, sourceSize - 1));
  }
  return taken;
}

void Scaler::resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  columns_ = sources(width, vga::kWidth);
  rows_ = sources(height, vga::kHeight);
}

// Each source row is widened once by `widen(sourceRow, wideRow)`, in a
// buffer that stays in cache, and copied out whole for every output row
// that shows it: stores straight into the window's image, which is not in
// cache, would cost a read of every line first.
template <class Widen>
void Scaler::scaleRows(uint32_t* out, int pitch, Widen&& widen) const {
  const int width = width_, height = height_;
  wide_.resize(size_t(width));
  uint32_t* const wideRow = wide_.data();
  for (int y = 0; y < height; ++y) {
    const uint16_t sy = rows_[size_t(y)];
    // Most rows repeat the one above: the picture is taller than its source.
    if (y == 0 || sy != rows_[size_t(y) - 1]) widen(sy, wideRow);
    std::memcpy(out + size_t(y) * size_t(pitch), wideRow, size_t(width) * 4);
  }
}

// Locals and restrict, so that the loops below are vectorised: the stores
// to 32-bit pixels could otherwise alias the sizes kept as int. At a whole
// multiple across each pixel is repeated by a loop of known length.
void Scaler::scale(const uint32_t* pixels, uint32_t* out, int pitch) const {
  const int width = width_;
  const uint32_t top = topByte_;
  const Repeat repeat = repeatFor[wholeMultiple(width)];
  const uint16_t* __restrict const columns = columns_.data();
  scaleRows(out, pitch, [&](int sy, uint32_t* __restrict wideRow) {
    const uint32_t* __restrict a = pixels + size_t(sy) * vga::kWidth;
    if (repeat) {
      repeat(a, wideRow, top);
    } else {
      for (int x = 0; x < width; ++x) wideRow[x] = a[columns[x]] | top;
    }
  });
}

void Scaler::scale(const uint8_t* indices, const uint32_t* const* rowColours, uint32_t* out, int pitch) const {
  const int width = width_;
  const uint32_t top = topByte_;
  const RepeatIndexed repeat = repeatIndexedFor[wholeMultiple(width)];
  const uint16_t* __restrict const columns = columns_.data();
  scaleRows(out, pitch, [&](int sy, uint32_t* __restrict wideRow) {
    const uint8_t* __restrict a = indices + size_t(sy) * vga::kWidth;
    const uint32_t* __restrict colours = rowColours[sy];
    if (repeat) {
      repeat(a, colours, wideRow, top);
    } else {
      for (int x = 0; x < width; ++x) wideRow[x] = colours[a[columns[x]]] | top;
    }
  });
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

int firstScale(int width, int height) {
  if (width <= 0 || height <= 0) return 2;
  return std::max(1, std::min(width * 9 / 10 / 320, height * 9 / 10 / 240));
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
