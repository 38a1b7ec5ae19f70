// The ellipse outline: roundings, the aspect scaling, clipping and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "runtime/ellipse.h"
#include "runtime/graphics.h"
#include "machine/vga.h"

namespace {

using Points = std::set<std::pair<int, int>>;


// The pixels one call sets, on a cleared screen.
Points drawn(float cx, float cy, float radius, float aspect, int16_t colour = 5) {
  enterGraphicsHeadless();
  drawEllipse(cx, cy, radius, aspect, colour);
  Points p;
  // Only nonzero pixels are collected, so a colour whose low byte is 0 would look like nothing
  // drawn.
  for (int y = 0; y < vga::kHeight; ++y)
    for (int x = 0; x < vga::kWidth; ++x)
      if (vga::screenMemory[y * vga::kWidth + x]) p.insert({x, y});
  return p;
}

// Swaps the horizontal and vertical offsets from the centre: about (100, 100), the point (98, 99)
// becomes (99, 98).
Points transposed(const Points& p, int cx, int cy) {
  Points t;
  for (auto [x, y] : p) t.insert({cx + (y - cy), cy + (x - cx)});
  return t;
}

TEST(Ellipse, SmallFigures) {
  EXPECT_EQ(drawn(100, 100, 0.5f, 0.5f), (Points{{100, 100}}));
  EXPECT_EQ(drawn(100, 100, 0.0f, 0.5f), (Points{{100, 100}}));
  EXPECT_EQ(drawn(100, 100, 1.0f, 0.5f), (Points{{99, 100}, {101, 100}, {100, 99}, {100, 101}}));
  // Radius 2 at aspect 0.5 reaches two pixels across but one up or down: two rows of five and two
  // end pixels, 12 in all. Aspect 2 must give the same figure with its axes swapped.
  Points two;
  for (int x = 98; x <= 102; ++x) {
    two.insert({x, 99});
    two.insert({x, 101});
  }
  two.insert({98, 100});
  two.insert({102, 100});
  EXPECT_EQ(two.size(), 12u);
  EXPECT_EQ(drawn(100, 100, 2.0f, 0.5f), two);
  EXPECT_EQ(drawn(100, 100, 2.0f, 2.0f), transposed(two, 100, 100));
}

TEST(Ellipse, AspectOneIsASymmetricCircle) {
  Points circle = drawn(100, 100, 10.0f, 1.0f);
  EXPECT_EQ(circle, transposed(circle, 100, 100));
  for (auto [x, y] : circle) {
    double r = std::hypot(x - 100, y - 100);
    EXPECT_NEAR(r, 10.0, 0.75) << x << "," << y;
  }
  EXPECT_TRUE(circle.count({110, 100}) && circle.count({100, 90}));
}

TEST(Ellipse, ExtentIsRadiusAcrossAndHalfOfItUpAndDown) {
  Points p = drawn(160, 100, 40.0f, 0.5f);
  // The starting values lie off the screen, so the first pixel replaces them and an empty drawing
  // fails the checks.
  int minX = 999, maxX = -1, minY = 999, maxY = -1;
  for (auto [x, y] : p) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  EXPECT_EQ(minX, 120);
  EXPECT_EQ(maxX, 200);
  EXPECT_EQ(minY, 80);  // s(40) = floor(41 / 2) = 20
  EXPECT_EQ(maxY, 120);
}

TEST(Ellipse, CentreRoundsHalfToEvenAndBecomesTheGraphicsCursor) {
  // Radius 0 leaves just the centre pixel, which exposes the rounding: 90.5 goes down to 90 and
  // 91.5 up to 92, each to its even neighbour.
  const std::pair<float, int> cases[] = {{90.5f, 90}, {91.5f, 92}, {92.25f, 92}, {90.4000015f, 90}};
  for (auto [row, expected] : cases) {
    Points p = drawn(100.5f, row, 0.0f, 0.5f);
    EXPECT_EQ(p, (Points{{100, expected}})) << row;
    EXPECT_EQ(graphics.cursorX, 100);
    EXPECT_EQ(graphics.cursorY, expected);
  }
}

// At aspect 0.5, radius 300 has a half height of 150, and even the screen corner farthest from
// (162, 92) falls inside that outline.
TEST(Ellipse, ClipsAtTheEdgesWithoutWrapping) {
  // Radius 300 passes wholly outside the screen: a wrapped point would show.
  EXPECT_TRUE(drawn(162, 92, 300.0f, 0.5f).empty());
  EXPECT_TRUE(drawn(-5, 100, 3.0f, 0.5f).empty());
  // Radius 200 crosses the edges: every pixel left lies on the outline itself.
  Points p = drawn(162, 92, 200.0f, 0.5f);
  EXPECT_GT(p.size(), 100u);
  for (auto [x, y] : p) {
    // Dividing by the half axes 200 and 100 puts the ideal outline at exactly 1, so one tolerance
    // serves every direction.
    double e = std::hypot((x - 162) / 200.0, (y - 92) / 100.0);
    EXPECT_NEAR(e, 1.0, 0.02) << x << "," << y;
  }
}

TEST(Ellipse, ColourIsItsLowByteAndMinusOneIsTheForeground) {
  // Reads screen memory directly, because drawn cannot tell index 0 from a cleared screen. The 9
  // stored further down makes drawing index 0 visible.
  enterGraphicsHeadless();
  drawEllipse(50, 50, 0.0f, 0.5f, 256 + 7);
  EXPECT_EQ(vga::screenMemory[50 * 320 + 50], 7);
  drawEllipse(60, 50, 0.0f, 0.5f, -1);
  EXPECT_EQ(vga::screenMemory[50 * 320 + 60], 15);
  vga::screenMemory[50 * 320 + 70] = 9;
  drawEllipse(70, 50, 0.0f, 0.5f, 256);  // draws index 0 over what was there
  EXPECT_EQ(vga::screenMemory[50 * 320 + 70], 0);
}

struct FailureCase {
  const char* name;
  float cx, cy, radius;
  int16_t colour;
  const char* message;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class EllipseFailure : public ::testing::TestWithParam<FailureCase> {};

// Two cases break several rules at once to pin the order of checks: centre 40000 with colour -2
// and radius -1 reports Overflow, while colour -2 with radius 1e9 reports the illegal call.
TEST_P(EllipseFailure, EndsTheProgramWithTheReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FailureCase& c = GetParam();
  EXPECT_EXIT(
      {
        enterGraphicsHeadless();
        drawEllipse(c.cx, c.cy, c.radius, 0.5f, c.colour);
      },
      ::testing::ExitedWithCode(255), c.message);
}

// The checks run in the order centre, colour, radius.
INSTANTIATE_TEST_SUITE_P(
    Checks, EllipseFailure,
    ::testing::Values(FailureCase{"ColourBelowMinusOne", 10, 10, 1, -2, "\nIllegal function call in module "},
                      FailureCase{"NegativeRadius", 10, 10, -0.25f, 1, "Illegal function call"},
                      FailureCase{"RadiusBeyond16Bits", 10, 10, 32767.5f, 1, "Overflow"},
                      FailureCase{"CentreBeyond16Bits", 40000, 10, -1, -2, "Overflow"},
                      FailureCase{"ColourBeforeRadius", 10, 10, 1e9f, -2, "Illegal function call"}),
    [](const auto& info) { return std::string(info.param.name); });

// Matches the whole report line: an eight-character module name, then two groups of four hex
// digits.
TEST(EllipseOutsideGraphics, IsAnIllegalFunctionCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vga::reset();
        drawEllipse(10, 10, 1, 0.5f, 1);
      },
      ::testing::ExitedWithCode(255), "Illegal function call in module .{8} at address [0-9A-F]{4}:[0-9A-F]{4}\n");
}

}  // namespace
