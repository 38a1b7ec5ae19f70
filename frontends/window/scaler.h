// The picture scaled on the processor, for a display without a GPU: nearest
// to the next whole multiple of 320 x 200, then linearly down to the size
// wanted, as the GPU path's two passes do, in one pass. Every source pixel
// comes out the same size, with soft edges of at most one pixel. Or nearest
// alone, for a window drawn in device pixels: every source pixel a block of
// whole pixels of its own colour, blocks a pixel apart in size at most.
#pragma once

#include <cstdint>
#include <vector>

class Scaler {
 public:
  enum class Sampling { Smooth, Nearest };

  // The size of the scaled picture, in pixels, and how it is sampled.
  void resize(int width, int height, Sampling sampling = Sampling::Smooth);

  // Whether every pixel written gets FFh as its top byte: a buffer's X byte
  // that some compositors copy into their captures as alpha (weston's).
  void setOpaque(bool opaque) { topByte_ = opaque ? 0xFF000000u : 0; }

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
  static std::vector<Tap> taps(int outputSize, int sourceSize, Sampling sampling = Sampling::Smooth);

 private:
  std::vector<Tap> columns_, rows_;
  int width_ = 0, height_ = 0;
  Sampling sampling_ = Sampling::Smooth;
  uint32_t topByte_ = 0;
  bool columnsPure_ = false;             // no column mixes two source pixels
  std::vector<uint16_t> columnSource_;  // each column's source pixel, then
  mutable std::vector<uint32_t> wide_;  // the source rows widened, while scaling
};

// Where the picture goes in an image: the 4:3 rectangle, centred, as large
// as the image allows.
struct PictureRect {
  int x, y, width, height;
};
PictureRect pictureRect(int width, int height);

// Fills the `width` x `height` image at `image`, whose rows are `pitch`
// pixels apart, with `colour` around `picture`.
void fillAround(uint32_t* image, int pitch, int width, int height, const PictureRect& picture, uint32_t colour);
