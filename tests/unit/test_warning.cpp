// The first-run warning's pieces: where its acceptance is kept, and the
// screen it draws (its text wraps inside the margins, in four colours).
#include <gtest/gtest.h>

#include <set>

#include "frontends/warning/warning_screen.h"
#include "host/posix/warning_state.h"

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
  drawWarningScreen("WHIRL1B", screen);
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
