// The emulated screen as terminal text: the picture fitted to the terminal
// at the 4:3 shape of a VGA monitor, two picture rows per character cell
// (upper half block, foreground on top, background below), each cell's
// colours averaged from the pixels it covers. Pure: pixels in, bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace term {

// Where the picture lies on a terminal of `termCols` x `termRows` cells.
struct Fit {
  int termCols = 0, termRows = 0;
  int left = 0, top = 0;  // first cell of the picture, counted from 0
  int cols = 0, rows = 0; // the picture's size in cells
  bool operator==(const Fit&) const = default;
};

// The largest 4:3 picture that fits, centred. A cell is taken as twice as
// tall as wide, so the picture is 8/3 cells wide for every cell row.
Fit fitPicture(int termCols, int termRows);

// A half-open range of source pixels along one axis.
struct Span {
  int begin = 0, end = 0;
  bool operator==(const Span&) const = default;
};

// `count` spans dividing `sourceSize` pixels evenly; when there are more
// spans than pixels each still covers the one nearest pixel.
std::vector<Span> divideAxis(int count, int sourceSize);

// Averages 320 x 200 0x00RRGGBB pixels into `cols` x 2*`rows` colours, one
// for each half cell, row by row (rounded to nearest).
void averageCells(const uint32_t* pixels, const std::vector<Span>& columns,
                  const std::vector<Span>& halfRows, uint32_t* out);

enum class ColourDepth { TrueColour, Palette256 };

// 24-bit colour unless the environment says the terminal has less:
// COLORTERM truecolor/24bit means 24-bit; TERM linux, vt100, vt220 or plain
// xterm/screen/tmux, or ending in -8color, -16color or -256color, means the
// 256-colour palette; anything else 24-bit.
ColourDepth colourDepthFor(const char* term, const char* colorterm);

// The nearest entry (16..255: the 6x6x6 cube and the grey ramp; the sixteen
// system colours vary between terminals and are not used) of the xterm
// 256-colour palette.
uint8_t nearest256(uint32_t rgb);

// Encodes half-cell colours (as averageCells gives them) as one frame inside
// synchronized output: each picture row starts with a cursor move, colours
// are sent only where they differ from the previous cell's, and a cell whose
// halves are equal is a space on its background. `clearFirst` erases the
// whole screen (after a re-fit).
void encodeCells(const Fit& fit, const uint32_t* halfCells, ColourDepth depth, bool clearFirst,
                 std::string& out);

// The whole path from one presented frame to terminal bytes, with the cell
// mapping kept between frames.
class Picture {
 public:
  // Re-fits to a terminal of this size; the next frame clears the screen.
  void resize(int termCols, int termRows);
  void setDepth(ColourDepth depth) { depth_ = depth; }
  const Fit& fit() const { return fit_; }
  // Replaces `out` with the bytes of one frame of 320 x 200 pixels.
  void encode(const uint32_t* pixels, std::string& out);

 private:
  Fit fit_;
  std::vector<Span> columns_, halfRows_;
  std::vector<uint32_t> cells_;
  ColourDepth depth_ = ColourDepth::TrueColour;
  bool clear_ = true;
};

}  // namespace term
