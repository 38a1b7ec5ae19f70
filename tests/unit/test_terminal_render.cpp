// The terminal picture: the 4:3 fit, which pixels each cell averages, the
// 256-colour fallback and the bytes of a frame.
#include "frontends/terminal/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/vga.h"

namespace {

using term::ColourDepth;
using term::Fit;
using term::Span;

// A terminal size, where the picture goes, and the source pixels of the
// first and last cell column and half row.
struct FitCase {
  int termCols, termRows;
  int left, top, cols, rows;
  Span firstColumn, lastColumn, firstHalfRow, lastHalfRow;
};

TEST(TerminalFit, FourToThreeCentredWithTheCellsItAverages) {
  const FitCase cases[] = {
      // Wider than 4:3: full height, 8/3 columns a row.
      {120, 40, 6, 0, 107, 40, {0, 2}, {317, 320}, {0, 2}, {197, 200}},
      {80, 24, 8, 0, 64, 24, {0, 5}, {315, 320}, {0, 4}, {195, 200}},
      {160, 50, 13, 0, 133, 50, {0, 2}, {317, 320}, {0, 2}, {198, 200}},
      {320, 100, 26, 0, 267, 100, {0, 1}, {318, 320}, {0, 1}, {199, 200}},
      // Exactly 4:3.
      {80, 30, 0, 0, 80, 30, {0, 4}, {316, 320}, {0, 3}, {196, 200}},
      // Taller than 4:3: full width, 3/8 rows a column, centred vertically.
      {100, 60, 0, 11, 100, 38, {0, 3}, {316, 320}, {0, 2}, {197, 200}},
      {40, 200, 0, 92, 40, 15, {0, 8}, {312, 320}, {0, 6}, {193, 200}},
      // Larger than the picture: it stays at a cell a pixel row pair,
      // centred, however large the terminal.
      {640, 200, 186, 50, 267, 100, {0, 1}, {318, 320}, {0, 1}, {199, 200}},
      {65535, 65535, 32634, 32717, 267, 100, {0, 1}, {318, 320}, {0, 1}, {199, 200}},
      {267, 65535, 0, 32717, 267, 100, {0, 1}, {318, 320}, {0, 1}, {199, 200}},
      // Degenerate sizes still give one cell.
      {1, 1, 0, 0, 1, 1, {0, 320}, {0, 320}, {0, 100}, {100, 200}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.termCols << " x " << c.termRows);
    Fit f = term::fitPicture(c.termCols, c.termRows);
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.cols, c.cols);
    EXPECT_EQ(f.rows, c.rows);
    std::vector<Span> columns = term::divideAxis(f.cols, vga::kWidth);
    std::vector<Span> halfRows = term::divideAxis(2 * f.rows, vga::kHeight);
    EXPECT_EQ(columns.front(), c.firstColumn);
    EXPECT_EQ(columns.back(), c.lastColumn);
    EXPECT_EQ(halfRows.front(), c.firstHalfRow);
    EXPECT_EQ(halfRows.back(), c.lastHalfRow);
  }
}

TEST(TerminalFit, SpansCoverEveryPixelOnceWhenThereAreFewerCellsThanPixels) {
  for (int count : {1, 3, 64, 107, 199, 200}) {
    std::vector<Span> spans = term::divideAxis(count, 200);
    int next = 0;
    for (const Span& s : spans) {
      EXPECT_EQ(s.begin, next) << count << " spans";
      EXPECT_GT(s.end, s.begin) << count << " spans";
      next = s.end;
    }
    EXPECT_EQ(next, 200) << count << " spans";
  }
}

TEST(TerminalFit, MoreCellsThanPixelsTakeThePixelUnderTheirCentre) {
  EXPECT_EQ(term::divideAxis(4, 2), (std::vector<Span>{{0, 1}, {0, 1}, {1, 2}, {1, 2}}));
  EXPECT_EQ(term::divideAxis(3, 2), (std::vector<Span>{{0, 1}, {0, 1}, {1, 2}}));
}

TEST(TerminalAverage, EachHalfCellRoundsTheMeanOfItsOwnPixels) {
  std::vector<uint32_t> pixels(vga::kScreenBytes, 0xFFFFFF);  // white outside the spans
  auto at = [&](int x, int y) -> uint32_t& { return pixels[size_t(y) * vga::kWidth + size_t(x)]; };
  // Upper half: one row of two pixels; 127.5 rounds up.
  at(0, 0) = 0x000000;
  at(1, 0) = 0x0000FF;
  // Lower half: two rows of two pixels; reds sum to 101 (25.25), greens to 6 (1.5).
  at(0, 1) = 0x0A0000;
  at(1, 1) = 0x140100;
  at(0, 2) = 0x1E0200;
  at(1, 2) = 0x290300;
  // Second column: one pixel wide, the same colour down each half.
  at(5, 0) = 0x123456;
  at(5, 1) = 0x654321;
  at(5, 2) = 0x654321;
  const std::vector<Span> columns = {{0, 2}, {5, 6}};
  const std::vector<Span> halfRows = {{0, 1}, {1, 3}};
  uint32_t out[4] = {};
  term::averageCells(pixels.data(), columns, halfRows, out);
  EXPECT_EQ(out[0], 0x000080u);
  EXPECT_EQ(out[1], 0x123456u);
  EXPECT_EQ(out[2], 0x190200u);
  EXPECT_EQ(out[3], 0x654321u);
}

TEST(TerminalColour, NearestOfThe256ColourPalette) {
  const std::pair<uint32_t, int> cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x00FF00, 46},   {0x0000FF, 21},
      {0x808080, 244},  // grey ramp 128 beats the cube's 135
      {0x5F87AF, 67},   // exact cube colour (95, 135, 175)
      {0x2F2F2F, 236},  // grey 48 of the ramp, not the cube's black
      {0x30FF00, 82},   // red 48 is just past the midpoint between 0 and 95
      {0xEEEEEE, 255},  // top of the grey ramp
      {0x0A0A0A, 232},
      {0xFF8000, 208},  // orange: (255, 135, 0)
  };
  for (auto [rgb, index] : cases) EXPECT_EQ(term::nearest256(rgb), index) << std::hex << rgb;
}

struct DepthCase {
  const char* term;
  const char* colorterm;
  ColourDepth depth;
};

TEST(TerminalColour, DepthFromTheEnvironment) {
  const DepthCase cases[] = {
      {"xterm-256color", "truecolor", ColourDepth::TrueColour},
      {"linux", "24bit", ColourDepth::TrueColour},
      {"xterm-256color", nullptr, ColourDepth::Palette256},
      {"tmux-256color", "", ColourDepth::Palette256},
      {"linux", nullptr, ColourDepth::Palette256},
      {"xterm", nullptr, ColourDepth::Palette256},
      {"screen", nullptr, ColourDepth::Palette256},
      {"vt220", nullptr, ColourDepth::Palette256},
      {"rxvt-16color", nullptr, ColourDepth::Palette256},
      {"xterm-8color", nullptr, ColourDepth::Palette256},
      {"xterm-direct", nullptr, ColourDepth::TrueColour},
      {"foot", nullptr, ColourDepth::TrueColour},
      {nullptr, nullptr, ColourDepth::TrueColour},
  };
  for (const DepthCase& c : cases) {
    EXPECT_EQ(term::colourDepthFor(c.term, c.colorterm), c.depth)
        << (c.term ? c.term : "(unset)") << " / " << (c.colorterm ? c.colorterm : "(unset)");
  }
}

constexpr char kHalf[] = "\xE2\x96\x80";

TEST(TerminalFrame, ColoursAreSentOnlyWhereTheyChange) {
  Fit f;
  f.termCols = 10;
  f.termRows = 4;
  f.left = 2;
  f.top = 1;
  f.cols = 3;
  f.rows = 2;
  const uint32_t A = 0x010203, B = 0x0A0B0C, C = 0xFF0080;
  const uint32_t cells[] = {
      A, A, B,  // row 1, upper halves
      C, C, C,  // row 1, lower halves
      B, C, C,  // row 2, upper
      C, C, A,  // row 2, lower
  };
  std::string out;
  term::encodeCells(f, cells, ColourDepth::TrueColour, false, true, out);
  const std::string expected = std::string("\x1b[?2026h") +
                               "\x1b[2;3H" + "\x1b[38;2;1;2;3;48;2;255;0;128m" + kHalf + kHalf +
                               "\x1b[38;2;10;11;12m" + kHalf +
                               // The state carries over the cursor move; C over C is a plain space.
                               "\x1b[3;3H" + kHalf + " " +
                               "\x1b[38;2;255;0;128;48;2;1;2;3m" + kHalf +
                               "\x1b[0m\x1b[?2026l";
  EXPECT_EQ(out, expected);
}

TEST(TerminalFrame, PaletteColoursCompareAfterTheyAreMatched) {
  Fit f;
  f.termCols = f.cols = 3;
  f.termRows = f.rows = 1;
  // The first two upper halves both match cube entry 196; the lower halves are all black.
  const uint32_t cells[] = {0xFF0000, 0xFA0505, 0x0000FF, 0, 0, 0};
  std::string out;
  // Without synchronized output; the screen erased to black first.
  term::encodeCells(f, cells, ColourDepth::Palette256, true, false, out);
  const std::string expected = std::string("\x1b[0;48;5;16m\x1b[2J") + "\x1b[1;1H" +
                               "\x1b[38;5;196;48;5;16m" + kHalf + kHalf + "\x1b[38;5;21m" + kHalf +
                               "\x1b[0m";
  EXPECT_EQ(out, expected);
}

TEST(TerminalFrame, ThePictureClearsTheScreenOnlyAfterAFit) {
  std::vector<uint32_t> pixels(vga::kScreenBytes, 0x336699);
  term::Picture picture;
  picture.resize(120, 40);
  std::string first, second;
  picture.encode(pixels.data(), first);
  picture.encode(pixels.data(), second);
  EXPECT_NE(first.find("\x1b[0;48;2;0;0;0m\x1b[2J"), std::string::npos);  // black margins
  EXPECT_EQ(second.find("\x1b[2J"), std::string::npos);
  // One colour everywhere: a single colour sequence, then spaces.
  EXPECT_NE(second.find("\x1b[1;7H\x1b[48;2;51;102;153m" + std::string(107, ' ')), std::string::npos);
  picture.resize(80, 24);
  picture.encode(pixels.data(), first);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(picture.fit(), term::fitPicture(80, 24));
}

TEST(TerminalFit, TheCellsOwnShapeKeepsThePictureAtFourToThree) {
  // xterm's 6 x 13 font, a square cell, and a nonsense size taken as 1 x 2.
  const struct {
    int termCols, termRows, cellW, cellH, cols, rows;
  } cases[] = {
      {160, 50, 6, 13, 144, 50},   // 144 * 6 / (50 * 13) = 1.33
      {160, 50, 1, 1, 67, 50},
      {80, 60, 6, 13, 80, 28},     // limited by the width: 80 * 6 / (28 * 13) = 1.32
      {120, 40, 0, 0, 107, 40},
      // Larger than a cell a picture pixel: at most 320 x 100 cells, whatever their shape.
      {65535, 65535, 6, 13, 289, 100},
      {65535, 65535, 1, 1, 133, 100},
      {65535, 65535, 1, 20, 320, 12},  // tall cells: limited by the 320 columns
  };
  for (const auto& c : cases) {
    Fit f = term::fitPicture(c.termCols, c.termRows, c.cellW, c.cellH);
    EXPECT_EQ(f.cols, c.cols) << c.cellW << "x" << c.cellH;
    EXPECT_EQ(f.rows, c.rows) << c.cellW << "x" << c.cellH;
    EXPECT_EQ(f.left, (c.termCols - c.cols) / 2);
  }
}

// A screen of colour indices: index (x / 40) + 8 * (y / 100), and a DAC.
struct IndexedScreen {
  std::vector<uint8_t> indices = std::vector<uint8_t>(vga::kScreenBytes);
  uint8_t dac[256][3] = {};
  IndexedScreen() {
    for (int y = 0; y < vga::kHeight; ++y)
      for (int x = 0; x < vga::kWidth; ++x) indices[size_t(y) * vga::kWidth + x] = uint8_t(x / 40 + 8 * (y / 100));
    for (int k = 0; k < 256; ++k) dac[k][0] = dac[k][1] = dac[k][2] = uint8_t(k % 64);
  }
};

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(PaletteMode, TheGridOnceThenOnlyTheEntriesThatChanged) {
  IndexedScreen screen;
  term::PalettePicture picture;
  // 8 x 3 cells, centred in 16 columns: cell columns sample x = 20, 60, ...,
  // 300 (indices 0..7), half rows y = 16, 50, 83 (+0) and 116, 150, 183 (+8).
  picture.resize(16, 3);
  std::string first, second, third;
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, first));
  // Entries 0..15 as 16..31, widened from 6 bits; the screen erased to black; the cells.
  EXPECT_EQ(first.substr(0, 6), "\x1b]4;16");
  EXPECT_NE(first.find(";17;rgb:04/04/04;"), std::string::npos);
  EXPECT_NE(first.find(";31;rgb:3c/3c/3c\x1b\\"), std::string::npos);
  EXPECT_EQ(count(first, "rgb:"), 16u);
  EXPECT_NE(first.find("\x1b[0;48;5;16m\x1b[2J"), std::string::npos);
  // Row 1 has equal halves (spaces on 16..23); row 2 is 0..7 over 8..15.
  EXPECT_NE(first.find("\x1b[1;5H\x1b[48;5;16m \x1b[48;5;17m "), std::string::npos);
  EXPECT_NE(first.find("\x1b[2;5H\x1b[38;5;16;48;5;24m\xE2\x96\x80\x1b[38;5;17;48;5;25m"), std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 3), "\x1b[H");
  // Nothing changed: nothing sent.
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, second));
  EXPECT_EQ(second, "");
  // One DAC entry changes: one OSC 4 and the cursor move that makes xterm show it.
  screen.dac[5][1] = 63;
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, third));
  EXPECT_EQ(third, "\x1b]4;21;rgb:14/ff/14\x1b\\\x1b[H");
  // After the terminal's palette was put back, every entry again, but not the cells.
  picture.forgetPalette();
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, third));
  EXPECT_EQ(count(third, "rgb:"), 16u);
  EXPECT_EQ(third.find("\xE2\x96\x80"), std::string::npos);
  // A resize: the screen erased and the cells drawn again, the entries kept.
  picture.resize(32, 6);
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, third));
  EXPECT_NE(third.find("\x1b[0;48;5;16m\x1b[2J"), std::string::npos);
  EXPECT_NE(third.find("\x1b[1;9H\x1b[48;5;16m "), std::string::npos);  // 16 x 6 cells from column 9
  EXPECT_EQ(count(third, "rgb:"), 0u);
}

TEST(PaletteMode, CellsRedrawnWhenTheIndicesUnderThemChange) {
  IndexedScreen screen;
  term::PalettePicture picture;
  picture.setSync(true);
  picture.resize(80, 30);
  std::string out;
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, out));
  EXPECT_EQ(out.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(out.substr(out.size() - 11), "\x1b[H\x1b[?2026l");
  // A change between two sampled pixels shows nowhere; one under a cell does.
  screen.indices[1] = 7;
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, out));
  EXPECT_EQ(out, "");
  screen.indices[size_t(vga::kWidth) * 1 + 2] = 7;  // the first half cell's centre (2, 1)
  ASSERT_TRUE(picture.encode(screen.indices.data(), screen.dac, out));
  EXPECT_NE(out.find("\x1b[1;1H\x1b[38;5;23"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);  // drawn over, not erased
  // An index with no terminal entry: palette mode cannot show this picture.
  screen.indices[size_t(vga::kWidth) * 1 + 2] = 240;
  EXPECT_FALSE(picture.encode(screen.indices.data(), screen.dac, out));
  EXPECT_EQ(out, "");
}

TEST(PaletteMode, ManyEntriesAreSplitIntoShortSequences) {
  uint8_t dac[256][3] = {};
  std::string out;
  term::encodePaletteEntries(dac, 187, nullptr, out);
  EXPECT_EQ(count(out, "rgb:00/00/00"), 187u);
  EXPECT_EQ(count(out, "\x1b]4;"), 16u);  // 12 a sequence
  EXPECT_EQ(count(out, "\x1b\\"), 16u);
  EXPECT_NE(out.find(";202;rgb:00/00/00\x1b\\"), std::string::npos);
}

}  // namespace
