// The ring loop: the exact sequence of ellipses it hands over, and the picture.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <vector>

#include "runtime/ellipse.h"
#include "runtime/graphics.h"
#include "machine/vga.h"
#include "programs/rings.h"

namespace {

// Before each test the fixture enters headless graphics, empties the shared list, hooks record in
// as the ellipse observer and runs drawRings once. The tests then look at what that run left: the
// recorded calls, the loop's own variables, or the pixels in screen memory. Radii and most rows
// are compared by bit pattern, because neighbouring floats can differ by a single last bit.
struct Call {
  float column, row, radius, aspect;
  int16_t colour;
};
std::vector<Call> calls;

void record(float column, float row, float radius, float aspect, int16_t colour) {
  calls.push_back({column, row, radius, aspect, colour});
}

class RingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterGraphicsHeadless();
    calls.clear();
    drawEllipseObserver = record;
    drawRings();
    // The observer is global, so it is unhooked here; ellipses drawn afterwards would otherwise
    // still be appended to the list.
    drawEllipseObserver = nullptr;
  }
  static uint8_t pixel(int x, int y) { return vga::screenMemory[y * vga::kWidth + x]; }
};

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST_F(RingsTest, HandsOver1860EllipsesInGroupsOfTen) {
  ASSERT_EQ(calls.size(), 1860u);
  std::set<uint32_t> rows, radii;
  for (size_t n = 0; n < calls.size(); ++n) {
    const Call& c = calls[n];
    EXPECT_EQ(c.column, 162.0f);
    EXPECT_EQ(c.aspect, 0.5f);
    EXPECT_EQ(c.colour, int16_t(n / 10 + 1)) << "ring " << n + 1;
    // Skipping the first ring of each group also keeps n - 1 from wrapping round at n = 0.
    if (n % 10) {
      EXPECT_EQ(c.row, calls[n - 1].row) << "ring " << n + 1;
      EXPECT_GT(c.radius, calls[n - 1].radius) << "ring " << n + 1;
    }
    rows.insert(bits(c.row));
    radii.insert(bits(c.radius));
  }
  EXPECT_EQ(rows.size(), 186u);
  // 1860 rings less 184 shared radii: of the 185 changes of group, all but one repeat the radius
  // before them.
  EXPECT_EQ(radii.size(), 1676u);
}

TEST_F(RingsTest, CentreRowsAndRadiiMatchTheirBitPatterns) {
  EXPECT_EQ(bits(calls[0].row), 0x42B88000u);       // 92.25
  EXPECT_EQ(bits(calls[10].row), 0x42B87AE1u);      // 92.2399979
  EXPECT_EQ(bits(calls[1859].row), 0x42B4CCCDu);    // 90.4000015
  // The row drops about 0.01 per group, so 75 groups on it is 92.25 - 0.75 = 91.5.
  EXPECT_EQ(calls[75 * 10].row, 91.5f);             // colour 76
  EXPECT_EQ(calls[175 * 10].row, 90.5f);            // colour 176
  EXPECT_EQ(bits(calls[0].radius), 0x3FFF3BFBu);    // 1.99401796
  EXPECT_EQ(bits(calls[1].radius), 0x40000000u);    // 2.0
  EXPECT_EQ(bits(calls[9].radius), 0x40031ABDu);    // 2.04850698
  EXPECT_EQ(bits(calls[10].radius), 0x40031ABDu);   // the next group starts where this one ended
  EXPECT_EQ(bits(calls[1859].radius), 0x43962205u); // 300.265778
}

TEST_F(RingsTest, RadiiFallOnlyOnceByOneUnitInTheLastPlace) {
  int falls = 0;
  for (size_t n = 1; n < calls.size(); ++n) {
    if (calls[n].radius < calls[n - 1].radius) {
      ++falls;
      EXPECT_EQ(n + 1, 1801u);
      // Adjacent positive floats have consecutive bit patterns, so a difference of 1 is the
      // smallest fall possible.
      EXPECT_EQ(bits(calls[n - 1].radius) - bits(calls[n].radius), 1u);
    }
    // At every change of group but that one the radius carries over bit for bit.
    if (n % 10 == 0 && n != 1800) {
      EXPECT_EQ(bits(calls[n].radius), bits(calls[n - 1].radius)) << n;
    }
  }
  EXPECT_EQ(falls, 1);
}

TEST_F(RingsTest, LeavesItsVariablesAsTheLoopEnds) {
  EXPECT_EQ(bandCounter, 39);
  EXPECT_EQ(ringColour, 186);
  EXPECT_EQ(ringStep, 11);
  // About 1.003 times the last radius drawn, 300.265778: the radius has grown once more after the
  // final ellipse.
  EXPECT_EQ(bits(ringRadius), 0x43969553u);  // 301.166595
}

TEST_F(RingsTest, PictureHasThreeBackgroundPixelsAndTheKnownCorners) {
  std::vector<std::pair<int, int>> zeros;
  std::set<int> colours;
  for (int y = 0; y < vga::kHeight; ++y)
    for (int x = 0; x < vga::kWidth; ++x) {
      if (pixel(x, y) == 0) {
        zeros.push_back({x, y});
      } else {
        colours.insert(pixel(x, y));
      }
    }
  // The scan goes row by row, so the order of this list matters as well as its contents.
  EXPECT_EQ(zeros, (std::vector<std::pair<int, int>>{{161, 92}, {162, 92}, {163, 92}}));
  EXPECT_EQ(colours.size(), 111u);
  EXPECT_EQ(*colours.begin(), 9);
  EXPECT_EQ(*colours.rbegin(), 183);
  EXPECT_EQ(pixel(0, 0), 179);
  EXPECT_EQ(pixel(319, 0), 178);
  EXPECT_EQ(pixel(0, 199), 183);
  EXPECT_EQ(pixel(319, 199), 182);
}

TEST_F(RingsTest, DrawingAgainGivesTheSameCalls) {
  std::vector<Call> first = calls;
  calls.clear();
  drawEllipseObserver = record;
  // Values the loop neither starts nor ends with, to show that drawRings sets its own start.
  ringRadius = 123.0f;
  ringColour = 77;
  drawRings();
  drawEllipseObserver = nullptr;
  ASSERT_EQ(calls.size(), first.size());
  for (size_t n = 0; n < calls.size(); ++n) {
    EXPECT_EQ(bits(calls[n].radius), bits(first[n].radius));
    EXPECT_EQ(calls[n].colour, first[n].colour);
  }
}

}  // namespace
