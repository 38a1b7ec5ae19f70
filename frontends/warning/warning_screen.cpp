/*
 * Builds the flash warning in memory, as colour indices and a palette. drawWarningScreen clears
 * the screen, sets the colours and moves one Pen down the rows; paragraph wraps its text and hands
 * each line to putText, which sets the dots. flashRate words the rate that the first paragraph
 * quotes.
 */
#include "frontends/warning/warning_screen.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>


namespace {

constexpr int kCellWidth = kWarningCellWidth;
constexpr int kCellHeight = kWarningCellHeight;
constexpr int kColumns = vga::kWidth / kCellWidth;  // 53
constexpr int kMargin = 2;                          // cells on either side

struct Pen {
  WarningScreen& screen;
  int row = 1;  // the next text row, in cells
};

// Leaves the pen where it is. The first character that would cross the right or bottom edge ends
// the text: column 52 ends at dot 318 and fits, column 53 would need 324 of the 320.
void putText(Pen& pen, int column, const std::string& text, uint8_t ink, uint8_t paper) {
  const int top = pen.row * kCellHeight;
  for (size_t i = 0; i < text.size(); ++i) {
    const int left = (column + int(i)) * kCellWidth;
    if (left + kCellWidth > vga::kWidth || top + kCellHeight > vga::kHeight) return;
    for (int y = 0; y < kCellHeight; ++y) {
      const uint8_t bits = glyphRow(text[i], y);
      uint8_t* out = pen.screen.indices + (top + y) * vga::kWidth + left;
      // The width test comes first, so the sixth dot is paper and the shift count never goes
      // negative. The ninth line is paper too, as glyphRow gives 0 outside the glyph.
      for (int x = 0; x < kCellWidth; ++x)
        out[x] = x < kGlyphWidth && (bits & (1u << (kGlyphWidth - 1 - x))) ? ink : paper;
    }
  }
}

// Lines broken between words to fit `width` cells.
std::vector<std::string> wrapWords(const std::string& text, int width) {
  // One empty line to begin with keeps back() valid. A word longer than `width` stays whole on a
  // line of its own, for putText to cut at the edge.
  std::vector<std::string> lines{""};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    std::string& last = lines.back();
    // push_back may move the strings, so `last` must not be used after it.
    if (!last.empty() && int(last.size() + 1 + word.size()) > width) lines.push_back(word);
    else last += (last.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return lines;
}

void paragraph(Pen& pen, const std::string& text, uint8_t ink) {
  for (const std::string& line : wrapWords(text, kColumns - 2 * kMargin)) {
    putText(pen, kMargin, line, ink, kWarnBlack);
    ++pen.row;
  }
  ++pen.row;  // a free row after it
}

// Small counts in words, as the sentence reads.
std::string counted(long n) {
  static const char* const kWords[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  return n >= 0 && n < 10 ? kWords[n] : std::to_string(n);
}

}  // namespace

// The first test is negated so that NaN, zero and negative cycles end there too, before the
// division.
std::string flashRate(double cycle_s) {
  // Faster than some 30 cycles a second, each frame of the display shows
  // unrelated colours.
  if (!(cycle_s > 1.0 / 30)) return "on every frame the display shows";
  const double perSecond = 1 / cycle_s;
  // The limits sit where rounding reaches the next wording, so no count comes out as "one": 1.5 s
  // reads two seconds, 90 s two minutes, 7200 s two hours.
  if (perSecond >= 2.5) return "about " + counted(std::lround(perSecond)) + " times a second";
  if (perSecond >= 1.5) return "about twice a second";
  if (cycle_s < 1.5) return "about once a second";
  if (cycle_s < 90) return "about once every " + counted(std::lround(cycle_s)) + " seconds";
  if (cycle_s < 2 * 3600) return "about once every " + counted(std::lround(cycle_s / 60)) + " minutes";
  return "about once every " + counted(std::lround(cycle_s / 3600)) + " hours";
}

void clearWarningScreen(WarningScreen& out) {
  std::memset(out.indices, kWarnBlack, sizeof out.indices);
  std::memset(out.dac, 0, sizeof out.dac);
}

void drawWarningScreen(const char* program, double cycle_s, WarningScreen& out) {
  // Comes before the colours are copied in, since it zeroes the whole DAC.
  clearWarningScreen(out);
  // In the order of WarningColour, with 63 the brightest a component can be: black, grey, white,
  // dark red.
  const uint8_t colours[][3] = {{0, 0, 0}, {42, 42, 42}, {63, 63, 63}, {42, 0, 0}};
  std::memcpy(out.dac, colours, sizeof colours);
  const std::string name = program;
  Pen pen{out};
  putText(pen, kMargin, name, kWarnBright, kWarnBlack);
  // From row 1 to row 3, which leaves one free row.
  pen.row += 2;
  putText(pen, kMargin, " WARNING: FLASHING COLOURS ", kWarnBright, kWarnBanner);
  pen.row += 2;
  paragraph(pen,
            name + " draws 1,860 rings and moves their colours inward by rotating the palette. The whole screen "
                   "flashes: every pixel goes from black to white to colour " +
                flashRate(cycle_s) + ". This can cause seizures in people with photosensitive epilepsy.",
            kWarnText);
  paragraph(pen,
            "To stop it, press any key or close the window. The Pause key holds it until the next key. "
            "Once a key has started it, this warning is not shown again.",
            kWarnText);
  paragraph(pen, "Press any key to start " + name + ".", kWarnBright);
  paragraph(pen, "Esc   do not start it", kWarnText);
}
