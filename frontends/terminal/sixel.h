// The emulated screen as sixel graphics in a terminal whose graphics share
// its colour registers (xterm as a VT340 with mode 1070 reset): the picture
// drawn once, each pixel in the register of its colour index, and each frame
// only the registers whose DAC colours changed, which recolours every pixel
// already drawn in them, as the DAC did. Pure: indices and DAC in, bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/posix/terminal_replies.h"

namespace term {

// The largest sixel image drawn, whatever the terminal says of its size: 8
// sixel pixels a picture pixel, about 300 KB of sixel for WHIRL1's picture.
constexpr int kMostSixelWidth = 2560, kMostSixelHeight = 1920;

// Where the picture lies: each picture pixel `scale` sixel pixels wide, the
// 200 rows shown as 240 * `scale` (each row repeated 6 * scale / 5 times on
// the average, by nearest pixel), the 4:3 shape on square pixels; placed
// from cell (left, top), counted from 0, centred on the terminal above its
// last row (where an image would scroll the screen). `scale` is 0 when the
// terminal (or the terminal's largest image) is smaller than 320 x 240.
// Never larger than kMostSixelWidth x kMostSixelHeight, nor than `mostWidth`
// x `mostHeight` (0: no limit of the terminal's).
struct SixelFit {
  int scale = 0;
  int width = 0, height = 0;  // in sixel pixels
  int left = 0, top = 0;
  bool operator==(const SixelFit&) const = default;
};
SixelFit fitSixel(int termCols, int termRows, int cellWidth, int cellHeight, int mostWidth = 0, int mostHeight = 0);

// The smaller of two limits in pixels, each 0 for none: the terminal's
// largest image and its window.
int sixelLimit(int told, int window);

// The registers can hold every colour index: 256 now, or 256 to be had.
bool sixelRegistersEnough(const posix::TerminalReport& report);

// What a sixel mode sends before its picture and what puts it back: the
// registers shared (mode 1070 reset, when `shared` and it is set) and 256
// of them where there are fewer and more may be had; back as found.
void sixelSetUp(const posix::TerminalReport& report, bool shared, std::string& setup, std::string& restore);

// A DAC component (0-63) as the percentage (0-100) sixel colours are given in.
int sixelPercent(uint8_t component);

// "#i;2;r;g;b" for each DAC entry i in [0, count) where `changed` is null or
// true, appended without a DCS around them.
void appendSixelRegisters(const uint8_t dac[][3], int count, const bool* changed, std::string& out);

// The picture of 320 x 200 colour indices at `fit`, register i for index i,
// as one sixel image: DCS q, the raster attributes (square pixels, its size),
// the registers set to `dac`, the bands of six rows, ST.
void encodeSixelImage(const uint8_t* indices, const uint8_t dac[256][3], const SixelFit& fit, std::string& out);

// The whole path from one frame's indices and DAC to terminal bytes: the
// screen cleared and the image drawn at the first frame, after a re-fit or
// when the indices change; otherwise only the registers that changed, in a
// DCS of their own (no frame at all when none did).
class SixelPicture {
 public:
  void resize(int termCols, int termRows, int cellWidth, int cellHeight, int mostWidth = 0, int mostHeight = 0);
  const SixelFit& fit() const { return fit_; }
  // The terminal's registers were put back (a stop): drawn whole again.
  void forgetPalette() { drawn_ = false; }
  // The next frame draws the picture whole.
  bool drawn() const { return drawn_; }
  void encode(const uint8_t* indices, const uint8_t dac[256][3], std::string& out);

 private:
  SixelFit fit_;
  std::vector<uint8_t> drawnIndices_;
  uint8_t sent_[256][3] = {};
  bool drawn_ = false;
};

}  // namespace term
