// The emulated screen as terminal text: the picture fitted to the terminal
// at the 4:3 shape of a VGA monitor, two picture rows per character cell
// (upper half block, foreground on top, background below), on black
// margins. Either each cell's colours are averaged from the pixels it covers
// and sent every frame, or (palette mode) the cells name terminal palette
// entries, drawn once, and each frame sets only the entries that changed.
// Pure: pixels in, bytes out.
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

// The largest 4:3 picture that fits, centred, for a cell `cellWidth` x
// `cellHeight` pixels in size (1 x 2 when the terminal does not say: 8/3
// cells wide for every cell row). It is never more than kMaxCols x kMaxRows
// cells, one for every picture pixel (two picture rows a cell): a larger
// terminal shows it at that size, centred.
// (An image the terminal scales, which has no such bound, passes larger ones.)
constexpr int kMaxCols = 320, kMaxRows = 100;
Fit fitPicture(int termCols, int termRows, int cellWidth = 1, int cellHeight = 2, int maxCols = kMaxCols,
               int maxRows = kMaxRows);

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

// What a cell's colour is: 0x00RRGGBB sent as such, or matched to the
// nearest of the 256-colour palette, or (TerminalPalette) already the number
// of a terminal palette entry.
enum class ColourDepth { TrueColour, Palette256, TerminalPalette };

// 24-bit colour unless the environment says the terminal has less:
// COLORTERM truecolor/24bit means 24-bit; TERM linux, vt100, vt220 or plain
// xterm/screen/tmux, or ending in -8color, -16color or -256color, means the
// 256-colour palette; anything else 24-bit.
ColourDepth colourDepthFor(const char* term, const char* colorterm);

// The nearest entry (16..255: the 6x6x6 cube and the grey ramp; the sixteen
// system colours vary between terminals and are not used) of the xterm
// 256-colour palette.
uint8_t nearest256(uint32_t rgb);

// Encodes half-cell colours (as averageCells gives them) as one frame,
// inside synchronized output when `sync`: each picture row starts with a
// cursor move, colours are sent only where they differ from the previous
// cell's, and a cell whose halves are equal is a space on its background.
// `clearFirst` erases the whole screen to black (after a re-fit).
void encodeCells(const Fit& fit, const uint32_t* halfCells, ColourDepth depth, bool clearFirst, bool sync,
                 std::string& out);

// `v` in decimal, appended: the numbers of control sequences.
void appendNumber(std::string& out, unsigned v);

// The source pixel at the centre of each of `count` cells along an axis.
std::vector<int> centreSamples(int count, int sourceSize);

// Palette mode: colour index k is terminal palette entry 16 + k (the
// sixteen system colours are left alone), so indices 0 to 239 can be shown.
constexpr int kFirstTerminalEntry = 16;
constexpr int kTerminalEntries = 256 - kFirstTerminalEntry;

// "OSC 4" setting entries 16 + k to the colours of DAC entries k, for those
// k in [0, count) where `changed` is null or true; several entries a sequence.
void encodePaletteEntries(const uint8_t dac[][3], int count, const bool* changed, std::string& out);

// The whole path from one presented frame to terminal bytes, with the cell
// mapping kept between frames.
class Picture {
 public:
  // Re-fits to a terminal of this size; the next frame clears the screen.
  void resize(int termCols, int termRows, int cellWidth = 1, int cellHeight = 2);
  void setDepth(ColourDepth depth) { depth_ = depth; }
  void setSync(bool sync) { sync_ = sync; }
  const Fit& fit() const { return fit_; }
  // Replaces `out` with the bytes of one frame of 320 x 200 pixels.
  void encode(const uint32_t* pixels, std::string& out);

 private:
  Fit fit_;
  std::vector<Span> columns_, halfRows_;
  std::vector<uint32_t> cells_;
  ColourDepth depth_ = ColourDepth::TrueColour;
  bool clear_ = true;
  bool sync_ = true;
};

// Palette mode's path from the screen's colour indices and the DAC to
// terminal bytes: the cells drawn again only when the picture's indices
// under them change (or after a re-fit), and otherwise each frame only the
// palette entries that differ from those last sent, then a cursor move, on
// which xterm shows the new colours.
class PalettePicture {
 public:
  void resize(int termCols, int termRows, int cellWidth = 1, int cellHeight = 2);
  void setSync(bool sync) { sync_ = sync; }
  const Fit& fit() const { return fit_; }
  // The terminal's palette was put back: every entry is sent again.
  void forgetPalette() { sentCount_ = 0; }
  // Replaces `out` with the bytes of one frame of 320 x 200 colour indices
  // under `dac`; false (and `out` empty) when the picture holds an index
  // that has no terminal entry.
  bool encode(const uint8_t* indices, const uint8_t dac[256][3], std::string& out);

 private:
  Fit fit_;
  std::vector<int> columns_, halfRows_;  // the source pixel of each cell column and half row
  std::vector<uint8_t> grid_;            // each half cell's index, as drawn
  std::vector<uint8_t> sampled_;         // and as sampled this frame
  std::vector<uint32_t> cellColours_;    // the grid as terminal entries, for encodeCells
  uint8_t sent_[256][3] = {};            // the DAC entries the terminal has
  int sentCount_ = 0;                    // entries 0..sentCount_-1 of sent_ are valid
  bool drawn_ = false;
  bool sync_ = false;
};

}  // namespace term
