// The first-run warning's pieces: where its acceptance is kept, and the
// screen it draws (its text wraps inside the margins, in four colours).
#include <gtest/gtest.h>

#include <set>

#include "frontends/warning/warning_screen.h"
#include "host/posix/warning_state.h"
#include "runtime/timing.h"

TEST(WarningState, KeptUnderXdgStateHomeElseHomeElseNowhere) {
  struct Case {
    const char* xdgStateHome;
    const char* home;
    const char* path;
  } cases[] = {
      {"/s", "/h", "/s/whirl/flash-warning-accepted"},
      {nullptr, "/home/u", "/home/u/.local/state/whirl/flash-warning-accepted"},
      {"", "/home/u", "/home/u/.local/state/whirl/flash-warning-accepted"},
      {"relative", "/home/u", "/home/u/.local/state/whirl/flash-warning-accepted"},  // not absolute: ignored
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(posix::warningStatePath(c.xdgStateHome, c.home), c.path)
        << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}

TEST(WarningScreen, FourColoursTextInsideTheMarginsAndTheBanner) {
  WarningScreen screen;
  // With the longest rate the text says.
  drawWarningScreen("WHIRL1B", 5820, screen);
  std::set<int> used(screen.indices, screen.indices + vga::kScreenBytes);
  EXPECT_EQ(used, (std::set<int>{kWarnBlack, kWarnText, kWarnBright, kWarnBanner}));
  // Nothing in the outer columns of cells, nor in the last rows.
  for (int y = 0; y < vga::kHeight; ++y)
    for (int x = 0; x < vga::kWidth; ++x)
      if (x < 2 * kWarningCellWidth || x >= vga::kWidth - 2 * kWarningCellWidth || y >= vga::kHeight - 8) {
        ASSERT_EQ(screen.indices[y * vga::kWidth + x], kWarnBlack) << x << "," << y;
      }
  // The banner is red, the text on it the brightest colour.
  EXPECT_GT(screen.dac[kWarnBanner][0], 30);
  EXPECT_EQ(screen.dac[kWarnBanner][1], 0);
  EXPECT_EQ(screen.dac[kWarnBright][1], 63);
  clearWarningScreen(screen);
  EXPECT_EQ(std::set<int>(screen.indices, screen.indices + vga::kScreenBytes), std::set<int>{kWarnBlack});
}

// The rate the warning gives, worked out from WHIRL1B's speed value and the
// pace as the stand-in PC keeps them: a colour cycle is 255 steps of a
// rotation and the counted loop.
TEST(WarningScreen, SaysHowOftenTheColoursCycleAtEverySpeedAndPace) {
  struct Case {
    double factor;  // WHIRL_PACE; 0: unlimited
    int32_t speed;
    const char* rate;
  } cases[] = {
      {1, 0, "about four times a second"},  // WHIRL1's pace: 0.26 s a cycle
      {1, -5, "about four times a second"},
      {1, 300000, "about once a second"},  // 1.07 s
      {1, 600000, "about once every two seconds"},
      {1, 3000000, "about once every eight seconds"},  // 8.4 s
      {1, 2147483647, "about once every 97 minutes"},
      {0.125, 0, "about once every two seconds"},  // the page's gentle pace
      {2, 0, "about eight times a second"},
      {8, 0, "on every frame the display shows"},  // 31 cycles a second
      {0, 300000, "on every frame the display shows"},
      {0.001, 2147483647, "about once every 1611 hours"},
  };
  for (const Case& c : cases) {
    startPace(c.factor);
    expectLoopPassesPerStep(c.speed);
    EXPECT_EQ(flashRate(colourCycle_s()), c.rate) << c.factor << ", " << c.speed;
  }
  startPace(0);
  expectLoopPassesPerStep(0);
}
