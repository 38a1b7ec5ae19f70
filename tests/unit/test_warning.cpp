// The first-run warning's pieces: where its acceptance is kept, and the
// screen it draws (its text wraps inside the margins, in four colours).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>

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

namespace {

// Every path below `root`, folders with a trailing slash, links marked "@".
void listTree(const std::string& root, std::set<std::string>& out) {
  const std::string command = "find '" + root + "' -mindepth 1 -printf '%P %y\\n' > '" + root + ".list'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream list(root + ".list");
  std::string name, type;
  while (list >> name >> type) out.insert(name + (type == "d" ? "/" : type == "l" ? "@" : ""));
  std::remove((root + ".list").c_str());
}

}  // namespace

// The file is written only inside its folder, whatever is found there; a
// failure leaves no folder of its own behind.
TEST(WarningState, WrittenOnlyInsideItsFolder) {
  char made[] = "/tmp/whirl-warning-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string root = made;
  const std::string longPath = root + "/" + std::string(200, 'a') + std::string(PATH_MAX / 200 * 201, '/');
  struct Case {
    const char* name;
    std::function<void()> before;  // what is there first, below root
    std::string xdg, home;         // relative to root ("" unset)
    bool written, tooLong;
    std::set<std::string> after;   // the tree below root afterwards
  };
  auto run = [&](const std::string& shell) { ASSERT_EQ(std::system(("cd '" + root + "' && " + shell).c_str()), 0); };
  const Case table[] = {
      {"XDG_STATE_HOME: only whirl is made", [&] { run("mkdir s"); }, "s", "", true, false,
       {"s/", "s/whirl/", "s/whirl/flash-warning-accepted"}},
      {"HOME: the XDG default below it", [&] { run("mkdir h"); }, "", "h", true, false,
       {"h/", "h/.local/", "h/.local/state/", "h/.local/state/whirl/", "h/.local/state/whirl/flash-warning-accepted"}},
      {"a dangling link is replaced, not followed",
       [&] { run("mkdir -p s/whirl elsewhere && ln -s ../../elsewhere/target s/whirl/flash-warning-accepted"); }, "s",
       "", true, false, {"s/", "s/whirl/", "s/whirl/flash-warning-accepted", "elsewhere/"}},
      {"a link to a file elsewhere is replaced, the file kept",
       [&] { run("mkdir -p s/whirl && echo x > other && ln -s ../../other s/whirl/flash-warning-accepted"); }, "s", "",
       true, false, {"s/", "s/whirl/", "s/whirl/flash-warning-accepted", "other"}},
      {"HOME missing: nothing made", [] {}, "", "no/such/home", false, false, {}},
      {"XDG_STATE_HOME missing: nothing made", [&] { run("mkdir h"); }, "no/such/state", "h", false, false, {"h/"}},
      {"past the path limit: refused, nothing made", [] {}, longPath.substr(root.size() + 1), "", false, true, {}},
      {"the write fails: the folders made are removed", [&] { run("mkdir h"); }, "", "h", false, false, {"h/"}},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir '" + root + "'").c_str()), 0);
    row.before();
    const std::string xdg = row.xdg.empty() ? "" : root + "/" + row.xdg;
    const std::string home = row.home.empty() ? "" : root + "/" + row.home;
    // The last case: no byte may be written (a file-size limit of 0).
    const bool failWrite = std::string(row.name).rfind("the write fails", 0) == 0;
    rlimit was {};
    getrlimit(RLIMIT_FSIZE, &was);
    if (failWrite) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit none = was;
      none.rlim_cur = 0;
      setrlimit(RLIMIT_FSIZE, &none);
    }
    std::string why;
    bool tooLong = true;
    const bool written = posix::writeWarningState(xdg.empty() ? nullptr : xdg.c_str(),
                                                  home.empty() ? nullptr : home.c_str(), why, tooLong);
    if (failWrite) setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_EQ(written, row.written) << why;
    EXPECT_EQ(tooLong, row.tooLong) << why;
    std::set<std::string> after;
    listTree(root, after);
    EXPECT_EQ(after, row.after);
    if (row.written) {
      struct stat st {};
      const std::string folder = xdg.empty() ? home + "/.local/state/whirl" : xdg + "/whirl";
      ASSERT_EQ(lstat((folder + "/flash-warning-accepted").c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // A folder it made (not those the link cases made first) is the user's alone.
      ASSERT_EQ(stat(folder.c_str(), &st), 0);
      if (std::string(row.name).find("link") == std::string::npos) {
        EXPECT_EQ(st.st_mode & 0777, 0700u);
      }
    }
  }
  EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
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
