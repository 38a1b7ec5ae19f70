/*
 * Turns the 320 x 200 picture into terminal escape sequences, two half cells to a character cell.
 * Both picture classes fit it with fitPicture and write cells through encodeCells. Picture
 * averages RGB pixels and writes every cell each frame; PalettePicture samples colour indices,
 * loads the DAC's colours into the terminal's own palette and rewrites cells only when the sampled
 * indices change or after a resize. Their resize builds the sampling tables and makes the next
 * frame clear the screen; an encode with no resize before it assumes 80 x 24.
 */
#include "frontends/terminal/render.h"

#include <algorithm>
#include <cstring>

#include "machine/scanout.h"
#include "machine/vga.h"

namespace term {

// The box's tighter side is filled and the other follows from 4:3. With 80 x 24 cells of 1 x 2 and
// no smaller maximum, 240 >= 192, so all 24 rows are used and cols = (384 + 3) / 6 = 64, with left
// 8 and top 0. Both maxima must be at least 1 for the clamps to hold.
Fit fitPicture(int termCols, int termRows, int cellWidth, int cellHeight, int maxCols, int maxRows) {
  Fit f;
  f.termCols = std::max(termCols, 1);
  f.termRows = std::max(termRows, 1);
  // Cells beyond one a picture pixel (320 columns, two picture rows a cell
  // row) add nothing: the picture fits a box of at most that many cells,
  // centred on a larger terminal, so memory and frames stay small at any size.
  const int boxCols = std::min(f.termCols, maxCols), boxRows = std::min(f.termRows, maxRows);
  const int64_t w = cellWidth > 0 && cellHeight > 0 ? cellWidth : 1;
  const int64_t h = cellWidth > 0 && cellHeight > 0 ? cellHeight : 2;
  // 4:3 in pixels: cols * w / (rows * h) = 4 / 3, rounded to the nearest cell.
  if (int64_t(boxCols) * w * 3 >= int64_t(boxRows) * h * 4) {
    f.rows = boxRows;
    f.cols = int((int64_t(f.rows) * h * 8 + 3 * w) / (6 * w));
  } else {
    f.cols = boxCols;
    f.rows = int((int64_t(f.cols) * w * 6 + 4 * h) / (8 * h));
  }
  // Rounding can reach 0 on a narrow terminal: one column of 1 x 2 cells gives rows = (6 + 8) / 16
  // = 0, raised to 1.
  f.cols = std::clamp(f.cols, 1, boxCols);
  f.rows = std::clamp(f.rows, 1, boxRows);
  f.left = (f.termCols - f.cols) / 2;
  f.top = (f.termRows - f.rows) / 2;
  return f;
}

// Each span ends where the next begins, so with no more spans than pixels every pixel falls in
// exactly one. 200 rows in 48 spans are mostly 4 high, with 5 where the remainder adds up, as in
// 20..25 for i = 5.
std::vector<Span> divideAxis(int count, int sourceSize) {
  std::vector<Span> spans(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    int begin = int(int64_t(i) * sourceSize / count);
    int end = int(int64_t(i + 1) * sourceSize / count);
    if (end <= begin) {
      // Fewer pixels than spans: the pixel under the span's centre.
      begin = std::min(int((int64_t(2 * i + 1) * sourceSize) / (2 * int64_t(count))), sourceSize - 1);
      end = begin + 1;
    }
    spans[size_t(i)] = {begin, end};
  }
  return spans;
}

// Every span must hold at least one pixel, as divideAxis ensures, since the pixel count is the
// divisor. 32-bit sums suffice: the whole picture in one cell adds up to about 16 million.
void averageCells(const uint32_t* pixels, const std::vector<Span>& columns,
                  const std::vector<Span>& halfRows, uint32_t* out) {
  const size_t cols = columns.size();
  std::vector<uint32_t> sums(cols * 3);
  for (const Span& rows : halfRows) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = rows.begin; y < rows.end; ++y) {
      const uint32_t* line = pixels + size_t(y) * vga::kWidth;
      for (size_t c = 0; c < cols; ++c) {
        uint32_t r = 0, g = 0, b = 0;
        for (int x = columns[c].begin; x < columns[c].end; ++x) {
          uint32_t p = line[x];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
        }
        sums[3 * c] += r;
        sums[3 * c + 1] += g;
        sums[3 * c + 2] += b;
      }
    }
    const uint32_t height = uint32_t(rows.end - rows.begin);
    for (size_t c = 0; c < cols; ++c) {
      uint32_t n = height * uint32_t(columns[c].end - columns[c].begin);
      uint32_t r = (sums[3 * c] + n / 2) / n;
      uint32_t g = (sums[3 * c + 1] + n / 2) / n;
      uint32_t b = (sums[3 * c + 2] + n / 2) / n;
      *out++ = r << 16 | g << 8 | b;
    }
  }
}

// COLORTERM is believed before TERM, so xterm-256color with COLORTERM=truecolor gets full colour.
// The plain names must match whole: xterm-kitty is not xterm and falls through to true colour.
ColourDepth colourDepthFor(const char* term, const char* colorterm) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColourDepth::TrueColour;
  if (!term) return ColourDepth::TrueColour;
  for (const char* plain : {"linux", "vt100", "vt220", "xterm", "screen", "tmux"})
    if (std::strcmp(term, plain) == 0) return ColourDepth::Palette256;
  size_t n = std::strlen(term);
  for (const char* suffix : {"-8color", "-16color", "-256color"}) {
    size_t m = std::strlen(suffix);
    if (n > m && std::strcmp(term + n - m, suffix) == 0) return ColourDepth::Palette256;
  }
  return ColourDepth::TrueColour;
}

namespace {

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The cube level nearest to one 8-bit component (midpoints 48, 115, 155, 195, 235).
int nearestLevel(int v) {
  if (v < 48) return 0;
  if (v < 115) return 1;
  // From 115 up the levels are 40 apart: 154 gives 119 / 40 = 2 (135) and 155 gives 3 (175).
  return (v - 35) / 40;
}

int square(int v) { return v * v; }

}  // namespace

// The nearest cube colour competes with the nearest grey by squared distance, a tie going to the
// cube. For 0x808080 the cube offers 135 at 3 * 49 = 147 and the ramp 128 at 0, so the result is
// 232 + 12 = 244. Entries 0..15 are never chosen, as users' themes change them.
uint8_t nearest256(uint32_t rgb) {
  int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  int ri = nearestLevel(r), gi = nearestLevel(g), bi = nearestLevel(b);
  int cubeDistance = square(r - kCubeLevels[ri]) + square(g - kCubeLevels[gi]) + square(b - kCubeLevels[bi]);
  // Greys 232..255 are 8, 18, ..., 238; the nearest to the mean is the nearest to the colour.
  int mean = (r + g + b) / 3;
  int guess = std::clamp((mean - 3) / 10, 0, 23);
  int best = -1, greyDistance = 0;
  for (int i = std::max(guess - 1, 0); i <= std::min(guess + 1, 23); ++i) {
    int grey = 8 + 10 * i;
    int d = square(r - grey) + square(g - grey) + square(b - grey);
    if (best < 0 || d < greyDistance) {
      best = i;
      greyDistance = d;
    }
  }
  if (greyDistance < cubeDistance) return uint8_t(232 + best);
  return uint8_t(16 + 36 * ri + 6 * gi + bi);
}

void appendNumber(std::string& out, unsigned v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) out.push_back(digits[--n]);
}

namespace {

// ";38;2;R;G;B" or ";38;5;N" (with 48 for the background) without the CSI.
void appendColour(std::string& out, bool background, uint32_t colour, ColourDepth depth) {
  out.append(background ? "48;" : "38;");
  if (depth != ColourDepth::TrueColour) {
    out.append("5;");
    appendNumber(out, colour);
  } else {
    out.append("2;");
    appendNumber(out, colour >> 16 & 0xFF);
    out.push_back(';');
    appendNumber(out, colour >> 8 & 0xFF);
    out.push_back(';');
    appendNumber(out, colour & 0xFF);
  }
}

constexpr uint32_t kUnknown = 0xFFFFFFFF;  // no colour sent yet this frame
constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";  // U+2580

}  // namespace

// halfCells holds 2 * fit.rows rows of fit.cols values. The half block paints the upper value in
// the foreground over the lower in the background. A colour is sent only when it differs from the
// last one sent, even across rows, since moving the cursor leaves colours alone.
void encodeCells(const Fit& fit, const uint32_t* halfCells, ColourDepth depth, bool clearFirst, bool sync,
                 std::string& out) {
  out.clear();
  if (sync) out.append("\x1b[?2026h");
  // The margins black, as a VGA's border: the screen erased on a black background.
  if (clearFirst) out.append(depth == ColourDepth::TrueColour ? "\x1b[0;48;2;0;0;0m\x1b[2J" : "\x1b[0;48;5;16m\x1b[2J");
  uint32_t fg = kUnknown, bg = kUnknown;
  for (int row = 0; row < fit.rows; ++row) {
    out.append("\x1b[");
    appendNumber(out, unsigned(fit.top + row + 1));
    out.push_back(';');
    appendNumber(out, unsigned(fit.left + 1));
    out.push_back('H');
    const uint32_t* upper = halfCells + size_t(2 * row) * size_t(fit.cols);
    const uint32_t* lower = upper + fit.cols;
    for (int col = 0; col < fit.cols; ++col) {
      uint32_t top = upper[col], bottom = lower[col];
      if (depth == ColourDepth::Palette256) {
        // Mapped before the comparison, so two colours sharing an entry make a solid cell.
        top = nearest256(top);
        bottom = nearest256(bottom);
      }
      // A cell of one colour needs only its background.
      const bool solid = top == bottom;
      // A solid cell leaves fg as it was, so a later mixed cell can still reuse the foreground the
      // terminal holds.
      const bool setFg = !solid && top != fg;
      const bool setBg = bottom != bg;
      if (setFg || setBg) {
        out.append("\x1b[");
        if (setFg) appendColour(out, false, top, depth);
        if (setFg && setBg) out.push_back(';');
        if (setBg) appendColour(out, true, bottom, depth);
        out.push_back('m');
        if (setFg) fg = top;
        bg = bottom;
      }
      if (solid)
        out.push_back(' ');
      else
        out.append(kUpperHalfBlock, sizeof kUpperHalfBlock - 1);
    }
  }
  out.append("\x1b[0m");
  if (sync) out.append("\x1b[?2026l");
}

// 64 columns over 320 pixels take 2, 7, ..., 317. One pixel stands for the half cell because
// indices are palette numbers, whose average would mean nothing.
std::vector<int> centreSamples(int count, int sourceSize) {
  std::vector<int> at(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) at[size_t(i)] = int((int64_t(2 * i + 1) * sourceSize) / (2 * int64_t(count)));
  return at;
}

namespace {

void appendHex(std::string& out, uint8_t v) {
  static const char kDigits[] = "0123456789abcdef";
  out.push_back(kDigits[v >> 4]);
  out.push_back(kDigits[v & 15]);
}

// Entries a sequence: short enough for terminals with small string buffers.
constexpr int kEntriesPerSequence = 12;

}  // namespace

// A null changed sends every entry. Skipped entries take no place in a sequence, and a full one is
// closed only when another entry follows: 13 changed entries make sequences of 12 and 1.
void encodePaletteEntries(const uint8_t dac[][3], int count, const bool* changed, std::string& out) {
  int inSequence = 0;
  for (int k = 0; k < count && k < kTerminalEntries; ++k) {
    if (changed && !changed[k]) continue;
    if (inSequence == kEntriesPerSequence) {
      out.append("\x1b\\");
      inSequence = 0;
    }
    out.append(inSequence == 0 ? "\x1b]4;" : ";");
    appendNumber(out, unsigned(kFirstTerminalEntry + k));
    out.append(";rgb:");
    appendHex(out, widenComponent(dac[k][0]));
    out.push_back('/');
    appendHex(out, widenComponent(dac[k][1]));
    out.push_back('/');
    appendHex(out, widenComponent(dac[k][2]));
    ++inSequence;
  }
  if (inSequence) out.append("\x1b\\");
}

// sentCount_ and sent_ are kept, so a resize alone redraws the cells without sending the palette
// again.
void PalettePicture::resize(int termCols, int termRows, int cellWidth, int cellHeight) {
  fit_ = fitPicture(termCols, termRows, cellWidth, cellHeight);
  columns_ = centreSamples(fit_.cols, vga::kWidth);
  halfRows_ = centreSamples(2 * fit_.rows, vga::kHeight);
  sampled_.assign(size_t(fit_.cols) * size_t(2 * fit_.rows), 0);
  drawn_ = false;
}

// False, with out empty, means an index is too high for the entries available and nothing was
// recorded as sent; true with out empty means neither the cells nor the entries changed.
bool PalettePicture::encode(const uint8_t* indices, const uint8_t dac[256][3], std::string& out) {
  out.clear();
  if (sampled_.empty()) resize(80, 24);
  // Each half cell names the index of the source pixel at its centre.
  uint8_t highest = 0;
  uint8_t* cell = sampled_.data();
  for (int y : halfRows_) {
    const uint8_t* line = indices + size_t(y) * vga::kWidth;
    for (int x : columns_) {
      *cell = line[x];
      highest = std::max(highest, *cell++);
    }
  }
  if (highest >= kTerminalEntries) return false;
  const bool redraw = !drawn_ || sampled_ != grid_;
  // Entry 0 is always sent: it is the margins' black.
  const int count = std::max(int(highest) + 1, sentCount_);
  bool changed[kTerminalEntries];
  bool any = false;
  for (int k = 0; k < count; ++k) {
    // The first test also keeps sent_ from being read past what was stored. With 3 entries sent
    // and 6 the highest index, entries 3..6 count as changed outright. Entries once sent stay
    // tracked even when the picture stops using them.
    changed[k] = k >= sentCount_ || std::memcmp(dac[k], sent_[k], 3) != 0;
    any = any || changed[k];
  }
  if (!redraw && !any) return true;
  if (sync_) out.append("\x1b[?2026h");
  if (any) {
    encodePaletteEntries(dac, count, changed, out);
    std::memcpy(sent_, dac, size_t(count) * 3);
    sentCount_ = count;
  }
  // The cells name entries, not colours, so a DAC change alone skips this block. The entries went
  // out first, so new cells do not appear in old colours. encodeCells clears its output, hence the
  // separate string, and its sync is off because its end mark would close the outer one early.
  if (redraw) {
    grid_ = sampled_;
    cellColours_.resize(grid_.size());
    for (size_t i = 0; i < grid_.size(); ++i) cellColours_[i] = uint32_t(kFirstTerminalEntry + grid_[i]);
    std::string cells;
    encodeCells(fit_, cellColours_.data(), ColourDepth::TerminalPalette, !drawn_, false, cells);
    out.append(cells);
    drawn_ = true;
  }
  // A cursor move: xterm shows changed entries only at its next screen update.
  out.append("\x1b[H");
  if (sync_) out.append("\x1b[?2026l");
  return true;
}

void Picture::resize(int termCols, int termRows, int cellWidth, int cellHeight) {
  fit_ = fitPicture(termCols, termRows, cellWidth, cellHeight);
  columns_ = divideAxis(fit_.cols, vga::kWidth);
  halfRows_ = divideAxis(2 * fit_.rows, vga::kHeight);
  cells_.assign(size_t(fit_.cols) * size_t(2 * fit_.rows), 0);
  clear_ = true;
}

// No earlier frame is compared: every cell is written each time, and only the first frame after a
// resize erases the screen.
void Picture::encode(const uint32_t* pixels, std::string& out) {
  if (cells_.empty()) resize(80, 24);
  averageCells(pixels, columns_, halfRows_, cells_.data());
  encodeCells(fit_, cells_.data(), depth_, clear_, sync_, out);
  clear_ = false;
}

}  // namespace term
