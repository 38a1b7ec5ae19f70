// The picture scaled on the processor, for a display without a GPU: nearest
// to the next whole multiple of 320 x 200, then linearly down to the size
// wanted, as the GPU path's two passes do, in one pass. Every source pixel
// comes out the same size, with soft edges of at most one pixel.
#pragma once

#include <cstdint>
#include <vector>

class Scaler {
 public:
  // The size of the scaled picture, in pixels.
  void resize(int width, int height);

  // Writes the 320 x 200 0x00RRGGBB `pixels` scaled into `out`, whose rows
  // are `pitch` pixels apart.
  void scale(const uint32_t* pixels, uint32_t* out, int pitch) const;

  // One output column or row: the source pixels it mixes and the second's
  // weight out of 256 (0: the first alone).
  struct Tap {
    int first = 0, second = 0;
    uint32_t weight = 0;
    bool operator==(const Tap&) const = default;
  };
  static std::vector<Tap> taps(int outputSize, int sourceSize);

 private:
  std::vector<Tap> columns_, rows_;
  int width_ = 0, height_ = 0;
  bool columnsPure_ = false;             // no column mixes two source pixels
  std::vector<uint16_t> columnSource_;  // each column's source pixel, then
  mutable std::vector<uint32_t> wide_;  // the source rows widened, while scaling
};
