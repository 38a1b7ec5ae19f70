// The program on a terminal of its own (a pseudo-terminal): whatever ends it,
// the terminal's modes are put back, even when the terminal has stopped
// reading what the program writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <sys/wait.h>

#include "support/pty_run.h"

namespace {

// WHIRL1 with the rings shown in the terminal, with no display server.
PtyRun startWhirl1() { return startOnPty(WHIRL1_PATH, {"WHIRL_DISPLAY=terminal", "COLORTERM=truecolor"}); }

// Waits for the end, reading what the program writes meanwhile as a
// terminal would: it ends with `code`, the terminal's modes put back.
void expectEndWithModesBack(PtyRun& run, int code, const char* why = "") {
  std::thread drain([&] { readFor(run.master, 1500); });
  EXPECT_EQ(waitExit(run.pid, 10), code) << why;
  drain.join();
  termios after;
  ASSERT_EQ(tcgetattr(run.master, &after), 0);
  EXPECT_TRUE(sameModes(after, run.before)) << "the terminal was left raw";
  close(run.master);
}

TEST(TerminalExit, EverySignalThatEndsTheProgramPutsTheModesBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    PtyRun run = startWhirl1();
    readFor(run.master, 700);
    termios during;
    tcgetattr(run.master, &during);
    EXPECT_FALSE(sameModes(during, run.before)) << "the terminal is not in raw mode while running";
    kill(run.pid, sig);
    expectEndWithModesBack(run, 128 + sig);
  }
}

TEST(TerminalExit, ASigcontRightAfterTheSigtermTakesNothingBack) {
  // GNU timeout sends SIGCONT right after SIGTERM: the resume must not take
  // the terminal again once the end has put it back. The race is narrow, so
  // it is run many times, with each display that takes the terminal.
  for (const char* display : {"WHIRL_DISPLAY=headless", "WHIRL_DISPLAY=terminal"}) {
    for (int run_no = 0; run_no < 12; ++run_no) {
      SCOPED_TRACE(testing::Message() << display << ", run " << run_no);
      PtyRun run = startOnPty(WHIRL1_PATH, {display, "COLORTERM=truecolor"});
      readFor(run.master, 250);
      kill(run.pid, SIGTERM);
      kill(run.pid, SIGCONT);
      expectEndWithModesBack(run, 143);
    }
  }
}

// The process's peak resident memory so far, in kB, from /proc; -1 if unknown.
long peakMemory_kB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST(TerminalExit, AbsurdTerminalSizesKeepMemorySmallAndAKeyEndsIt) {
  struct Size {
    int cols, rows;
  };
  for (Size size : {Size{65535, 65535}, Size{65535, 1}, Size{1, 65535}}) {
    SCOPED_TRACE(testing::Message() << size.cols << " x " << size.rows);
    PtyRun run = startOnPty(WHIRL1_PATH, {"WHIRL_DISPLAY=terminal", "COLORTERM=truecolor"}, size.cols, size.rows);
    std::string shown = readFor(run.master, 1500);
    EXPECT_NE(shown.find("\xe2\x96\x80"), std::string::npos) << "no half blocks: the picture was not drawn";
    const long peak = peakMemory_kB(run.pid);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 100 * 1024) << "the terminal display grew to " << peak << " kB";
    ASSERT_EQ(write(run.master, "x", 1), 1);
    expectEndWithModesBack(run, 0, "a key did not end it");
  }
}

TEST(TerminalExit, ATerminalThatStoppedReadingDoesNotHoldTheProgram) {
  PtyRun run = startWhirl1();
  // Nothing is read: within a few frames the terminal's buffer is full.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(run.pid, SIGTERM);
  EXPECT_EQ(waitExit(run.pid, 10), 143);
  termios after;
  ASSERT_EQ(tcgetattr(run.master, &after), 0);
  EXPECT_TRUE(sameModes(after, run.before));
  close(run.master);
}

// A terminal that answers the program's query in a hostile way, then a key
// is typed: the key ends the program, and nothing before it did.
TEST(TerminalExit, HostileAnswersNeitherSwallowKeysNorBecomeThem) {
  const std::string da1 = "\x1b[?64;1c";
  const std::string answers = "\x1b]4;16;rgb:0000/0000/0000\x1b\\\x1b[?2026;2$y\x1b_Gi=7241;OK\x1b\\";
  struct Case {
    const char* name;
    std::string answer;
    int waitBeforeKey_ms;
  };
  const Case table[] = {
      {"an answer cut short", "\x1b]4;16;rgb:00", 1600},
      {"a long answer never ended", "\x1b]4;16;" + std::string(256 << 10, '0'), 1600},
      {"answers after the device attributes", da1 + answers + answers + da1, 1200},
      {"8-bit answers", "\x9d" "4;16;rgb:00/00/00\x9c\x9b?64;1c\x9d" "4;17;rgb:00/00/00\x9c", 1200},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    PtyRun run = startWhirl1();
    // Everything the program writes is read, as a terminal would.
    std::atomic<bool> stop{false};
    std::atomic<bool> asked{false};
    std::thread drain([&] {
      // Only this thread touches what was shown; the main thread reads the flag.
      std::string shown;
      while (!stop.load()) {
        shown += readFor(run.master, 50);
        if (shown.find("\x1b[c") != std::string::npos) asked.store(true);
      }
    });
    for (int i = 0; i < 200 && !asked.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!asked.load()) {
      stop.store(true);
      drain.join();
      kill(run.pid, SIGKILL);
      waitExit(run.pid, 5);
      FAIL() << "the program asked nothing";
    }
    for (size_t at = 0; at < row.answer.size();) {
      ssize_t n = write(run.master, row.answer.data() + at, std::min<size_t>(row.answer.size() - at, 4096));
      if (n <= 0) break;
      at += size_t(n);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(row.waitBeforeKey_ms));
    int status;
    EXPECT_EQ(waitpid(run.pid, &status, WNOHANG), 0) << "the answers were taken as a key";
    // An answer that never ends is not kept.
    const long peak = peakMemory_kB(run.pid);
    EXPECT_LT(peak, 100 * 1024) << "the program grew to " << peak << " kB";
    ASSERT_EQ(write(run.master, "q", 1), 1);
    EXPECT_EQ(waitExit(run.pid, 5), 0) << "the key after the answers did not end it";
    stop.store(true);
    drain.join();
    termios after;
    ASSERT_EQ(tcgetattr(run.master, &after), 0);
    EXPECT_TRUE(sameModes(after, run.before));
    close(run.master);
  }
}

// With SIGHUP ignored (nohup, a shell's disown), a terminal that goes away
// (its window closed) still ends the program, as a lost display does: with
// the rings in it, headless, and at WHIRL1B's prompt.
TEST(TerminalExit, ATerminalThatGoesAwayEndsTheProgramEvenWithSighupIgnored) {
  const struct {
    const char* program;
    const char* display;
  } cases[] = {{WHIRL1_PATH, "WHIRL_DISPLAY=terminal"}, {WHIRL1_PATH, "WHIRL_DISPLAY=headless"},
               {WHIRL1B_PATH, "WHIRL_DISPLAY=headless"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.display);
    // Ignored here, it is ignored in the program, as a shell's nohup leaves it.
    struct sigaction ignore {}, was {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &was);
    PtyRun run = startOnPty(c.program, {c.display, "COLORTERM=truecolor"});
    sigaction(SIGHUP, &was, nullptr);
    readFor(run.master, 700);
    close(run.master);  // the terminal window closed
    EXPECT_EQ(waitExit(run.pid, 5), 1) << "still running after the terminal went away";
  }
}

// The end leaves the user's screen as it was where the picture was on the
// alternate screen, and clears it on the Linux console, which has none.
TEST(TerminalExit, TheUsersScreenIsClearedOnlyWhereThePictureWasOnIt) {
  for (const auto& [term, cleared] : {std::pair{"TERM=linux", true}, std::pair{"TERM=xterm-256color", false}}) {
    SCOPED_TRACE(term);
    PtyRun run = startOnPty(WHIRL1_PATH, {"WHIRL_DISPLAY=terminal", term});
    std::string shown = readFor(run.master, 1500);
    ASSERT_NE(shown.find("\xe2\x96\x80"), std::string::npos) << "no picture";
    ASSERT_EQ(write(run.master, "x", 1), 1);
    std::string rest;
    std::thread drain([&] { rest = readFor(run.master, 1500); });
    EXPECT_EQ(waitExit(run.pid, 10), 0);
    drain.join();
    shown += rest;
    const size_t lastCells = shown.rfind("\xe2\x96\x80");
    EXPECT_EQ(shown.find("\x1b[H\x1b[2J", lastCells) != std::string::npos, cleared);
    close(run.master);
  }
}

}  // namespace
