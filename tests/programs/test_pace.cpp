// The programs at the pace of the PC they were made for, in a terminal with
// no display: the model's steps a second, an idle process while it waits, a
// key that ends a long wait at once, and the refusals of WHIRL_PACE and
// WHIRL_TERMINAL.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "machine/pace.h"
#include "programs/palette.h"
#include "support/pty_run.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PacedRun {
  int exitCode = -1;
  double passesPerSecond = 0;  // as WHIRL_STATS reports it
  double cpuShare = 0;         // processor time over wall time, from start to end
  std::string shown;           // all the terminal received
};

// The whole number that `shown` has right before `after` (" per second)"),
// or -1 when there is none.
long long numberBefore(const std::string& shown, const std::string& after) {
  for (size_t at = shown.find(after); at != std::string::npos; at = shown.find(after, at + 1)) {
    size_t from = at;
    while (from > 0 && shown[from - 1] >= '0' && shown[from - 1] <= '9') --from;
    if (from < at) return std::stoll(shown.substr(from, at - from));
  }
  return -1;
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs `program` headless, answers the speed prompt with `speed` when given,
// lets it cycle for `run_ms`, then presses a key.
PacedRun runFor(const std::string& program, const std::string& pace, const char* speed, int run_ms) {
  std::vector<std::string> env = {"WHIRL_DISPLAY=headless", "WHIRL_STATS=1"};
  if (!pace.empty()) env.push_back("WHIRL_PACE=" + pace);
  PtyRun run = startOnPty(program, env);
  auto start = Clock::now();
  PacedRun result;
  if (speed) {
    result.shown += readFor(run.master, 300);
    std::string line = std::string(speed) + "\r";
    EXPECT_EQ(write(run.master, line.data(), line.size()), ssize_t(line.size()));
  }
  result.shown += readFor(run.master, run_ms);
  EXPECT_EQ(write(run.master, "x", 1), 1);
  std::thread drain([&] { result.shown += readFor(run.master, 1500); });
  rusage usage{};
  result.exitCode = waitExit(run.pid, 10, &usage);
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  drain.join();
  close(run.master);
  result.cpuShare = (seconds(usage.ru_utime) + seconds(usage.ru_stime)) / wall;
  const long long perSecond = numberBefore(result.shown, " per second)");
  if (perSecond >= 0 && result.shown.rfind('(', result.shown.find(" per second)")) != std::string::npos)
    result.passesPerSecond = double(perSecond);
  return result;
}

// One pass on the model PC: the rotation step's DAC port accesses (counted
// here, from the programs' own step) and `speed` passes of the delay loop,
// at the model's own costs.
double modelPassesPerSecond(double speed) {
  static const uint64_t accessesPerStep = [] {
    uint64_t before = pace::portAccesses();
    rotatePalette();
    return pace::portAccesses() - before;
  }();
  return 1e12 / (double(accessesPerStep) * double(pace::kPortAccess_ps) + speed * double(pace::kLoopPass_ps));
}

TEST(Pace, TheProgramsRunAtTheModelPcsPaceAndSleepWhileTheyWait) {
  struct Case {
    const char* program;
    const char* speed;
    double model;
  };
  for (const Case& c : {Case{WHIRL1_PATH, nullptr, modelPassesPerSecond(0)},
                        Case{WHIRL1B_PATH, "300000", modelPassesPerSecond(300000)}}) {
    SCOPED_TRACE(std::string(c.program) + (c.speed ? std::string(" at ") + c.speed : ""));
    PacedRun run = runFor(c.program, "", c.speed, 2000);
    EXPECT_EQ(run.exitCode, 0) << run.shown;
    EXPECT_NEAR(run.passesPerSecond, c.model, c.model * 0.10) << run.shown;
    EXPECT_LT(run.cpuShare, 0.20) << "the process should be idle while it waits";
  }
  // Without a pace the same program takes the whole of a processor.
  PacedRun flat = runFor(WHIRL1_PATH, "unlimited", nullptr, 2000);
  EXPECT_EQ(flat.exitCode, 0);
  EXPECT_GT(flat.passesPerSecond, 10 * modelPassesPerSecond(0)) << flat.shown;
  EXPECT_GT(flat.cpuShare, 0.4) << "a loaded machine shares the core, but an unpaced loop takes what it gets";
  // A factor of 2 doubles the pace.
  PacedRun twice = runFor(WHIRL1_PATH, "2", nullptr, 1500);
  EXPECT_NEAR(twice.passesPerSecond, 2 * modelPassesPerSecond(0), 0.2 * modelPassesPerSecond(0)) << twice.shown;
}

TEST(Pace, TinyFactorsStillKeepAPace) {
  // A factor this small puts the next step beyond any clock: the programs
  // wait for the key, instead of the arithmetic wrapping into no pace at all.
  struct Case {
    const char* program;
    const char* pace;
    const char* speed;
  };
  for (const Case& c : {Case{WHIRL1_PATH, "1e-13", nullptr}, Case{WHIRL1_PATH, "1e-300", nullptr},
                        Case{WHIRL1B_PATH, "1e-9", "2147483647"}}) {
    SCOPED_TRACE(std::string(c.program) + " with WHIRL_PACE=" + c.pace);
    PacedRun run = runFor(c.program, c.pace, c.speed, 1000);
    EXPECT_EQ(run.exitCode, 0) << run.shown;
    const long long passes = numberBefore(run.shown, " main-loop passes");
    ASSERT_GE(passes, 0) << run.shown;
    EXPECT_LE(passes, 2) << run.shown;
    // WHIRL1B's counted delay itself keeps a processor busy for a while.
    if (!c.speed) {
      EXPECT_LT(run.cpuShare, 0.20) << "the process should be idle while it waits";
    }
  }
}

TEST(Pace, AKeyEndsALongWaitAtOnce) {
  // Each step is modelled at over a second, while its real passes take tens
  // of milliseconds: the program is nearly always waiting.
  PtyRun run = startOnPty(WHIRL1B_PATH, {"WHIRL_DISPLAY=headless"});
  readFor(run.master, 300);
  ASSERT_EQ(write(run.master, "100000000\r", 10), 10);
  readFor(run.master, 1500);
  auto pressed = Clock::now();
  ASSERT_EQ(write(run.master, "x", 1), 1);
  std::thread drain([&] { readFor(run.master, 1000); });
  int code = waitExit(run.pid, 10);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count();
  drain.join();
  close(run.master);
  EXPECT_EQ(code, 0);
  EXPECT_LT(ms, 100) << "the key ended the wait only after " << ms << " ms";
}

TEST(Pace, BadValuesAreRefusedBeforeTheTerminalIsTouched) {
  const struct {
    const char* setting;
    const char* refusal;
  } cases[] = {
      {"WHIRL_PACE=fast", "WHIRL_PACE=fast is not a pace"},
      {"WHIRL_PACE=0", "WHIRL_PACE=0 is not a pace"},
      {"WHIRL_PACE=-2", "WHIRL_PACE=-2 is not a pace"},
      {"WHIRL_PACE=2x", "WHIRL_PACE=2x is not a pace"},
      {"WHIRL_PACE=nan", "WHIRL_PACE=nan is not a pace"},
      {"WHIRL_TERMINAL=24bit", "WHIRL_TERMINAL=24bit is not a terminal mode"},
      {"WHIRL_TERMINAL=Palette", "WHIRL_TERMINAL=Palette is not a terminal mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    PtyRun run = startOnPty(WHIRL1B_PATH, {"WHIRL_DISPLAY=headless", c.setting});
    std::string shown = readFor(run.master, 300);
    termios after;
    int code = waitExit(run.pid, 5);
    ASSERT_EQ(tcgetattr(run.master, &after), 0);
    close(run.master);
    EXPECT_EQ(code, 2);
    EXPECT_NE(shown.find(c.refusal), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Enter speed value"), std::string::npos) << "the program did not start";
    EXPECT_TRUE(sameModes(after, run.before));
  }
}

}  // namespace

namespace {

// Milliseconds from a key to the end of `program` on a pty at `pace`,
// WHIRL1B's prompt answered with `speed`, the key pressed after a while.
long long keyToEnd_ms(const std::string& program, const std::string& pace, const char* speed = nullptr) {
  PtyRun run = startOnPty(program, {"WHIRL_DISPLAY=headless", "WHIRL_PACE=" + pace});
  if (speed) {
    readFor(run.master, 300);
    const std::string line = std::string(speed) + "\r";
    EXPECT_EQ(write(run.master, line.data(), line.size()), ssize_t(line.size()));
    readFor(run.master, 1500);
  } else {
    readFor(run.master, 400);
  }
  auto pressed = Clock::now();
  EXPECT_EQ(write(run.master, "x", 1), 1);
  std::thread drain([&] { readFor(run.master, 1000); });
  const int code = waitExit(run.pid, 30);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count();
  drain.join();
  close(run.master);
  EXPECT_EQ(code, 0) << pace;
  return ms;
}

// Every factor WHIRL_PACE takes, from the smallest to the largest double:
// a key ends the program about as soon as with no pace at all.
// (bench/main_loop.sh sets their passes a second beside unlimited's.)
TEST(Pace, EveryFactorEndsOnAKeyAsSoonAsUnlimited) {
  const auto unlimited = keyToEnd_ms(WHIRL1_PATH, "unlimited");
  for (const char* factor : {"1e-300", "1e-6", "1", "1e4", "3e5", "1e6", "1e7", "1e13", "1e100", "1e200",
                             "1.7976931348623157e308"}) {
    SCOPED_TRACE(std::string("WHIRL_PACE=") + factor);
    // Generous for a loaded machine; bench/main_loop.sh measures it.
    EXPECT_LT(keyToEnd_ms(WHIRL1_PATH, factor), unlimited + 100);
  }
}

// WHIRL1B at its largest speed, whose every step is 2,147,483,647 passes of
// its delay loop: at any factor a key ends it within about a step of the
// host's (bench/main_loop.sh gives the times beside unlimited's).
TEST(Pace, EveryFactorEndsWhirl1bAtItsLargestSpeedOnAKey) {
  for (const char* factor : {"unlimited", "100", "1e4", "1e6", "1e12", "1e308"}) {
    SCOPED_TRACE(std::string("WHIRL_PACE=") + factor);
    // A factor of 1e6 once held the key off for over 20 s.
    EXPECT_LT(keyToEnd_ms(WHIRL1B_PATH, factor, "2147483647"), 5000);
  }
}

}  // namespace
