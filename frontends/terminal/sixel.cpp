/*
 * Turns colour indices and a DAC palette into sixel bytes, after working out where the image fits
 * and which register settings the terminal needs. SixelPicture::resize stores the fit; encode then
 * either draws the whole image or, while the indices stay as drawn, sends only changed register
 * definitions. That relies on register i standing for index i and on output already drawn
 * following its registers, for which sixelSetUp prepares the terminal. The picture remembers what
 * it last produced, so encode's results must reach the terminal complete and in order.
 */
#include "frontends/terminal/sixel.h"

#include <algorithm>
#include <cstring>

#include "frontends/terminal/render.h"
#include "machine/vga.h"

namespace term {

namespace {

// `count` repeats of the sixel character `c` (63 + its six bits).
void appendRun(std::string& out, char c, int count) {
  // The repeat form takes at least three characters, so it saves nothing for runs of three or
  // fewer.
  if (count > 3) {
    out.push_back('!');
    appendNumber(out, unsigned(count));
    out.push_back(c);
  } else {
    out.append(size_t(count), c);
  }
}

}  // namespace

// For 80 x 24 cells of 10 x 20 pixels, 800 x 460 pixels are usable, so the scale is min(800 / 320,
// 460 / 240) = 1. The 320 x 240 image covers 32 x 12 cells and starts at column 24, row 5.
SixelFit fitSixel(int termCols, int termRows, int cellWidth, int cellHeight, int mostWidth, int mostHeight) {
  SixelFit f;
  if (termCols < 1 || termRows < 2 || cellWidth < 1 || cellHeight < 1) return f;
  // In 64 bits: a cell of 4095 x 4095 pixels times the cells overflows.
  int64_t width = std::min<int64_t>(int64_t(termCols) * cellWidth, kMostSixelWidth);
  int64_t height = std::min<int64_t>(int64_t(termRows - 1) * cellHeight, kMostSixelHeight);
  if (mostWidth > 0) width = std::min<int64_t>(width, mostWidth);
  if (mostHeight > 0) height = std::min<int64_t>(height, mostHeight);
  f.scale = int(std::min(width / vga::kWidth, height / 240));
  if (f.scale < 1) return SixelFit();
  f.width = vga::kWidth * f.scale;
  f.height = 240 * f.scale;
  // Rounded up, so a partly covered cell counts as occupied when centring.
  const int cols = (f.width + cellWidth - 1) / cellWidth, rows = (f.height + cellHeight - 1) / cellHeight;
  f.left = std::max(0, (termCols - cols) / 2);
  f.top = std::max(0, (termRows - 1 - rows) / 2);
  return f;
}

int sixelLimit(int told, int window) {
  if (told > 0 && window > 0) return std::min(told, window);
  return told > 0 ? told : std::max(window, 0);
}

// A terminal with fewer registers now still passes if it can have 256, which sixelSetUp then
// requests.
bool sixelRegistersEnough(const posix::TerminalReport& report) {
  return report.colourRegisters >= 256 || report.mostColourRegisters >= 256;
}

// Each change to the terminal is paired with its undo, so both strings stay empty when nothing
// needs changing. A negative register count leaves the count alone, there being no number to
// restore.
void sixelSetUp(const posix::TerminalReport& r, bool shared, std::string& setup, std::string& restore) {
  setup.clear();
  restore.clear();
  if (shared && r.privateRegistersMode == 1) {
    setup += "\x1b[?1070l";
    restore += "\x1b[?1070h";
  }
  if (r.colourRegisters >= 0 && r.colourRegisters < 256 && r.mostColourRegisters >= 256) {
    setup += "\x1b[?1;3;256S";
    restore += "\x1b[?1;3;" + std::to_string(r.colourRegisters) + "S";
  }
}

// Adding 31, half of 63 rounded down, rounds to nearest: 32 gives 3231 / 63 = 51, and 63 gives
// exactly 100.
int sixelPercent(uint8_t component) { return (component * 100 + 31) / 63; }

void appendSixelRegisters(const uint8_t dac[][3], int count, const bool* changed, std::string& out) {
  for (int i = 0; i < count; ++i) {
    if (changed && !changed[i]) continue;
    out.push_back('#');
    appendNumber(out, unsigned(i));
    out.append(";2;");
    appendNumber(out, unsigned(sixelPercent(dac[i][0])));
    out.push_back(';');
    appendNumber(out, unsigned(sixelPercent(dac[i][1])));
    out.push_back(';');
    appendNumber(out, unsigned(sixelPercent(dac[i][2])));
  }
}

// Appends to `out` without clearing it, and needs a fit whose scale is at least 1. All 256
// registers are defined, including those the picture does not use.
void encodeSixelImage(const uint8_t* indices, const uint8_t dac[256][3], const SixelFit& fit, std::string& out) {
  // P2 defaulted (not 1): pixels take their register's colour, and keep
  // taking it when the register is set again.
  out.append("\x1bPq\"1;1;");
  appendNumber(out, unsigned(fit.width));
  out.push_back(';');
  appendNumber(out, unsigned(fit.height));
  appendSixelRegisters(dac, 256, nullptr, out);
  // The source row of each sixel row: nearest pixel, no blending.
  const std::vector<int> sourceRow = centreSamples(fit.height, vga::kHeight);
  std::vector<uint8_t> bits(vga::kWidth);  // one band's six bits for one colour, by source column
  for (int band = 0; band < fit.height; band += 6) {
    const int rows = std::min(6, fit.height - band);
    // A sixel character carries one colour only, so a band is drawn once for each colour present
    // in it, the passes overlaying one another.
    bool present[256] = {};
    for (int r = 0; r < rows; ++r) {
      const uint8_t* line = indices + size_t(sourceRow[size_t(band + r)]) * vga::kWidth;
      for (int x = 0; x < vga::kWidth; ++x) present[line[x]] = true;
    }
    bool first = true;
    for (int colour = 0; colour < 256; ++colour) {
      if (!present[colour]) continue;
      std::fill(bits.begin(), bits.end(), uint8_t(0));
      for (int r = 0; r < rows; ++r) {
        const uint8_t* line = indices + size_t(sourceRow[size_t(band + r)]) * vga::kWidth;
        for (int x = 0; x < vga::kWidth; ++x)
          if (line[x] == colour) bits[size_t(x)] |= uint8_t(1 << r);
      }
      if (!first) out.push_back('$');  // back to the band's start for the next colour
      first = false;
      out.push_back('#');
      appendNumber(out, unsigned(colour));
      // Runs of equal columns, each source column `scale` sixel columns;
      // trailing empty columns left out.
      int last = vga::kWidth;
      while (last > 0 && bits[size_t(last - 1)] == 0) --last;
      for (int x = 0; x < last;) {
        int end = x + 1;
        while (end < last && bits[size_t(end)] == bits[size_t(x)]) ++end;
        // Six bits added to 63 stay within the printable range 63 to 126. At scale 2, three equal
        // source columns become one run of 6.
        appendRun(out, char(63 + bits[size_t(x)]), (end - x) * fit.scale);
        x = end;
      }
    }
    out.push_back('-');
  }
  out.append("\x1b\\");
}

void SixelPicture::resize(int termCols, int termRows, int cellWidth, int cellHeight, int mostWidth, int mostHeight) {
  fit_ = fitSixel(termCols, termRows, cellWidth, cellHeight, mostWidth, mostHeight);
  drawn_ = false;
}

void SixelPicture::encode(const uint8_t* indices, const uint8_t dac[256][3], std::string& out) {
  out.clear();
  if (fit_.scale < 1) return;
  // drawn_ is tested first because drawnIndices_ is empty until the first drawing, and comparing
  // it then would read past its end.
  if (!drawn_ || std::memcmp(drawnIndices_.data(), indices, vga::kScreenBytes) != 0) {
    // The margins black, as a VGA's border; then the picture at its place.
    out.append("\x1b[0;48;5;16m\x1b[2J\x1b[0m\x1b[");
    appendNumber(out, unsigned(fit_.top + 1));
    out.push_back(';');
    appendNumber(out, unsigned(fit_.left + 1));
    out.push_back('H');
    encodeSixelImage(indices, dac, fit_, out);
    drawnIndices_.assign(indices, indices + vga::kScreenBytes);
    std::memcpy(sent_, dac, sizeof sent_);
    drawn_ = true;
    return;
  }
  bool changed[256];
  bool any = false;
  for (int i = 0; i < 256; ++i) {
    changed[i] = std::memcmp(sent_[i], dac[i], 3) != 0;
    any = any || changed[i];
  }
  // `out` is still empty here, so an unchanged frame sends nothing.
  if (!any) return;
  out.append("\x1bPq");
  appendSixelRegisters(dac, 256, changed, out);
  out.append("\x1b\\");
  // The next frame is compared with what this one sent; without this copy the same registers would
  // be sent again each time.
  std::memcpy(sent_, dac, sizeof sent_);
}

}  // namespace term
