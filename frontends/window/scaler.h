// The picture scaled on the processor for every window, in its device
// pixels: each output pixel takes the source pixel under its centre, so that
// every picture pixel is a block of whole pixels of its own colour, blocks a
// pixel apart in size at most, and no colour the picture lacks.
#pragma once

#include <cstdint>
#include <vector>

class Scaler {
 public:
  // The size of the scaled picture, in pixels.
  void resize(int width, int height);

  // Whether every pixel written gets FFh as its top byte: a buffer's X byte
  // that some compositors copy into their captures as alpha (weston's).
  void setOpaque(bool opaque) { topByte_ = opaque ? 0xFF000000u : 0; }

  // Writes the 320 x 200 0x00RRGGBB `pixels` scaled into `out`, whose rows
  // are `pitch` pixels apart.
  void scale(const uint32_t* pixels, uint32_t* out, int pitch) const;
  // The same from the 320 x 200 colour `indices`, each row's through its
  // table of 256 colours: no picture of pixels in between.
  void scale(const uint8_t* indices, const uint32_t* const* rowColours, uint32_t* out, int pitch) const;

  // The source pixel under each of `outputSize` output pixels' centres, of
  // `sourceSize` across.
  static std::vector<uint16_t> sources(int outputSize, int sourceSize);

 private:
  template <class Widen>
  void scaleRows(uint32_t* out, int pitch, Widen&& widen) const;
  std::vector<uint16_t> columns_, rows_;
  int width_ = 0, height_ = 0;
  uint32_t topByte_ = 0;
  mutable std::vector<uint32_t> wide_;  // a source row widened, while scaling
};

// Where the picture goes in an image: the 4:3 rectangle, centred, as large
// as the image allows.
struct PictureRect {
  int x, y, width, height;
};
PictureRect pictureRect(int width, int height);

// The window's first size, in whole multiples of 320 x 240: the largest that
// fits a desktop of `width` x `height` with a tenth to spare, at least 1; 2
// when the desktop is not known (a size of 0).
int firstScale(int width, int height);

// Fills the `width` x `height` image at `image`, whose rows are `pitch`
// pixels apart, with `colour` around `picture`.
void fillAround(uint32_t* image, int pitch, int width, int height, const PictureRect& picture, uint32_t colour);
