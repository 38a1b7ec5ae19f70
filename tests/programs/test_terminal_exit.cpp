// The program on a terminal of its own (a pseudo-terminal): whatever ends it,
// the terminal's modes are put back, even when the terminal has stopped
// reading what the program writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <atomic>
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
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

// TERM and HUP end the program through its own end, as a key does: the
// screenshot asked for is written, and the exit code is still 128 + the
// signal. At WHIRL1B's prompt, with no picture, the end comes all the same.
TEST(TerminalExit, TermAndHupWriteTheScreenshotAsAKeyDoes) {
  char made[] = "/tmp/whirl-shot-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string shot = std::string(made) + "/end.png";
  const struct {
    const char* program;
    const char* display;
    int sig;
    bool written;
  } table[] = {
      {WHIRL1_PATH, "WHIRL_DISPLAY=headless", SIGTERM, true},
      {WHIRL1_PATH, "WHIRL_DISPLAY=terminal", SIGHUP, true},
      {WHIRL1_PATH, "WHIRL_DISPLAY=terminal", SIGTERM, true},
      {WHIRL1B_PATH, "WHIRL_DISPLAY=headless", SIGTERM, false},  // at the prompt
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << row.program << " " << row.display << " " << strsignal(row.sig));
    std::remove(shot.c_str());
    PtyRun run = startOnPty(row.program, {row.display, "COLORTERM=truecolor", "WHIRL_SCREENSHOT=" + shot});
    readFor(run.master, 900);
    const auto sent = std::chrono::steady_clock::now();
    kill(run.pid, row.sig);
    expectEndWithModesBack(run, 128 + row.sig);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(png.good() && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0, row.written);
  }
  std::remove(shot.c_str());
  rmdir(made);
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

// What the terminal sends, piece by piece: each `gap_ms` after the one
// before, whole or a byte each `perByte_us`.
struct Sent {
  int gap_ms;
  std::string bytes;
  int perByte_us = 0;
};

// Everything the program writes read, as a terminal would, by a thread of
// its own, `poll_ms` at a time; it notes when the program has asked its
// query (device attributes).
class Drain {
 public:
  Drain(PtyRun& run, int poll_ms)
      : run_(run), thread_([this, poll_ms] {
          // Only this thread touches what was shown; the others read the flag.
          std::string shown;
          while (!stop_.load()) {
            shown += readFor(run_.master, poll_ms);
            if (shown.find("\x1b[c") != std::string::npos) asked_.store(true);
          }
        }) {}
  ~Drain() { stop(); }
  // Whether the program asked within 2 s; when not, it is killed.
  bool awaitQuery() {
    for (int i = 0; i < 200 && !asked_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (asked_.load()) return true;
    stop();
    kill(run_.pid, SIGKILL);
    waitExit(run_.pid, 5);
    return false;
  }
  void stop() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    thread_.join();
  }

 private:
  PtyRun& run_;
  std::atomic<bool> stop_{false}, asked_{false};
  std::thread thread_;
};

// The terminal answers the program's query as `sent` says, then a key is
// typed: the key ends the program with 0, and nothing before it did.
void answerThenKey(const std::vector<Sent>& sent) {
  PtyRun run = startWhirl1();
  Drain drain(run, 50);
  if (!drain.awaitQuery()) FAIL() << "the program asked nothing";
  for (const Sent& piece : sent) {
    std::this_thread::sleep_for(std::chrono::milliseconds(piece.gap_ms));
    const size_t step = piece.perByte_us > 0 ? 1 : 4096;
    for (size_t at = 0; at < piece.bytes.size();) {
      ssize_t n = write(run.master, piece.bytes.data() + at, std::min(piece.bytes.size() - at, step));
      if (n <= 0) break;
      at += size_t(n);
      if (piece.perByte_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(piece.perByte_us));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int status;
  EXPECT_EQ(waitpid(run.pid, &status, WNOHANG), 0) << "the answers were taken as a key";
  // An answer that never ends is not kept.
  const long peak = peakMemory_kB(run.pid);
  EXPECT_LT(peak, 100 * 1024) << "the program grew to " << peak << " kB";
  ASSERT_EQ(write(run.master, "q", 1), 1);
  EXPECT_EQ(waitExit(run.pid, 5), 0) << "the key after the answers did not end it";
  drain.stop();
  termios after;
  ASSERT_EQ(tcgetattr(run.master, &after), 0);
  EXPECT_TRUE(sameModes(after, run.before));
  close(run.master);
}

const std::string kDa1 = "\x1b[?64;1c";
const std::string kEntry16 = "\x1b]4;16;rgb:0000/0000/0000\x1b\\";
const std::string kEntry17 = "\x1b]4;17;rgb:0000/0000/5f5f\x1b\\";

// The answers cut at any point, the rest 1.5 s late, after the program's
// wait for them is over.
TEST(TerminalExit, AnswersCutWithTheRestLateAreNeverKeys) {
  const struct {
    const char* name;
    std::vector<Sent> sent;
  } table[] = {
      {"cut inside an OSC", {{0, "\x1b]4;16;rgb:00"}, {1500, "00/0000/0000\x1b\\" + kEntry17 + kDa1}}},
      {"cut after an answer's ESC", {{0, kEntry16 + "\x1b"}, {1500, "]4;17;rgb:00/00/5f\x1b\\" + kDa1}}},
      {"cut at an answer's end", {{0, kEntry16}, {1500, kEntry17 + kDa1}}},
      {"cut inside a CSI answer", {{0, kEntry16 + "\x1b[?2026;"}, {1500, "2$y" + kDa1}}},
      // rxvt-unicode 9.30 ends each palette entry with a lone ESC.
      {"rxvt-unicode, cut after a lone-ESC end",
       {{0, "\x1b]4;16;rgb:0000/0000/0000\x1b"}, {1500, "\x1b]4;17;rgb:0000/0000/cdcd\x1b\x1b[?1;2c"}}},
      // Never ended: given up 2 s after its last byte, or once an overlong
      // one pauses.
      {"an answer cut short", {{0, "\x1b]4;16;rgb:00"}, {2400, ""}}},
      {"a long answer never ended", {{0, "\x1b]4;16;" + std::string(256 << 10, '0')}, {1500, ""}}},
      {"answers after the device attributes",
       {{0, kDa1 + kEntry16 + "\x1b[?2026;2$y\x1b_Gi=7241;OK\x1b\\" + kEntry17 + kDa1}, {1100, ""}}},
      {"8-bit answers", {{0, "\x9d" "4;16;rgb:00/00/00\x9c\x9b?64;1c\x9d" "4;17;rgb:00/00/00\x9c"}, {1100, ""}}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    answerThenKey(row.sent);
  }
}

// The whole answer on a slow line: a byte a millisecond (9600 baud) and a
// byte each 0.2 ms, in xterm's and rxvt-unicode's forms, running past the
// program's wait.
TEST(TerminalExit, AnswersOnASlowLineAreNeverKeys) {
  std::string xterm, urxvt;
  for (int entry = 16; entry < 76; ++entry) {
    xterm += "\x1b]4;" + std::to_string(entry) + ";rgb:8787/0000/d7d7\x1b\\";
    urxvt += "\x1b]4;" + std::to_string(entry) + ";rgb:8787/0000/d7d7\x1b";
  }
  xterm += "\x1b[?2026;0$y\x1bP>|XTerm(379)\x1b\\" + kDa1;
  urxvt += "\x1b[?1;2c";
  for (int perByte_us : {1000, 200}) {
    for (const std::string* answer : {&xterm, &urxvt}) {
      SCOPED_TRACE(testing::Message() << (answer == &xterm ? "xterm" : "rxvt-unicode") << ", a byte each "
                                      << perByte_us << " us");
      answerThenKey({{0, *answer, perByte_us}});
    }
  }
}

// A key typed while the answers still come a byte a millisecond: the
// program ends on it, but only once the last answer is in, so that none is
// left for the shell to show.
TEST(TerminalExit, AKeyDuringSlowAnswersEndsOnceTheyAreIn) {
  std::vector<std::string> answers;
  for (int entry = 16; entry < 76; ++entry) answers.push_back("\x1b]4;" + std::to_string(entry) + ";rgb:8787/0000/d7d7\x1b\\");
  answers.push_back(kDa1);
  PtyRun run = startWhirl1();
  Drain drain(run, 20);
  if (!drain.awaitQuery()) FAIL() << "the program asked nothing";
  // When the program ends, seen as it happens.
  int status = 0;
  std::atomic<bool> exited{false};
  std::chrono::steady_clock::time_point exitedAt;
  std::thread watch([&] {
    for (int i = 0; i < 2000 && !exited.load(); ++i) {
      if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
        exitedAt = std::chrono::steady_clock::now();
        exited.store(true);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // The key between two answers, a third of the way in.
  for (size_t i = 0; i < answers.size(); ++i) {
    if (i == answers.size() / 3) {
      EXPECT_EQ(write(run.master, "q", 1), 1);
    }
    for (char c : answers[i]) {
      if (write(run.master, &c, 1) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const auto allSent = std::chrono::steady_clock::now();
  watch.join();
  if (!exited.load()) waitExit(run.pid, 1);  // killed: a hang fails below, not the run
  EXPECT_TRUE(exited.load()) << "still running 10 s after the key";
  EXPECT_GT(exitedAt, allSent - std::chrono::milliseconds(30)) << "it ended while answers were still coming";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the key did not end it with 0";
  drain.stop();
  termios after;
  ASSERT_EQ(tcgetattr(run.master, &after), 0);
  EXPECT_TRUE(sameModes(after, run.before));
  close(run.master);
}

// Where a terminal's parser is after `bytes`: in no sequence (true), or
// inside one, or a string (OSC, DCS, APC) or a CSI was broken by an ESC
// that is not a string's ST (false, `why` says which): rxvt-unicode takes
// no ESC as the end of a CSI.
bool endsOutsideSequences(const std::string& bytes, std::string& why) {
  enum { Ground, Esc, Csi, String, StringEsc } state = Ground;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = bytes[i];
    switch (state) {
      case Ground: if (b == 0x1b) state = Esc; break;
      case Esc:
        state = b == '[' ? Csi : (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') ? String : b == 0x1b ? Esc : Ground;
        break;
      case Csi:
        if (b == 0x1b) {
          why = "a CSI broken at byte " + std::to_string(i) + ": ..." +
                bytes.substr(i > 40 ? i - 40 : 0, std::min<size_t>(i, 40)) + "|" + bytes.substr(i, 20);
          return false;
        }
        if (b >= 0x40 && b <= 0x7e) state = Ground;
        break;
      case String:
        if (b == 0x07) state = Ground;
        else if (b == 0x1b) state = StringEsc;
        break;
      case StringEsc:
        if (b != '\\') {
          why = "a string broken at byte " + std::to_string(i) + ": ..." +
                bytes.substr(i > 40 ? i - 40 : 0, std::min<size_t>(i, 40)) + "|" + bytes.substr(i, 20);
          return false;
        }
        state = Ground;
        break;
    }
  }
  if (state != Ground) why = "output ended inside a sequence: ..." + bytes.substr(bytes.size() > 40 ? bytes.size() - 40 : 0);
  return state == Ground;
}

// The terminal stops reading before the key and for 2 s in all: once it
// reads again, the mode's own restore has come whole, before the generic
// leave, and nothing is left inside a sequence.
TEST(TerminalExit, AStalledTerminalGetsEveryModesRestoreWholeOnceItReadsAgain) {
  std::string palette, paletteRestore;
  for (int entry = 16; entry < 256; ++entry) {
    const std::string told = "\x1b]4;" + std::to_string(entry) + ";rgb:8787/0000/d7d7\x1b\\";
    palette += told;
    paletteRestore += told;
  }
  const std::string size = "\x1b[6;16;8t\x1b[4;640;960t";
  const struct {
    const char* mode;
    std::string answers;
    std::string restore;  // the mode's own, as it must arrive
  } table[] = {
      {"palette", palette + kDa1, paletteRestore},
      {"kitty", "\x1b_Gi=7241;OK\x1b\\" + size + kDa1, "\x1b_Ga=d,d=I,i=7241,q=2\x1b\\"},
      {"sixel", "\x1b[?1070;1$y\x1b[?1;0;16S\x1b[?1;0;1024S" + size + "\x1b[?63;1;4c", "\x1b[?1070h\x1b[?1;3;16S"},
  };
  const std::string leave = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
  for (const auto& row : table) {
    SCOPED_TRACE(row.mode);
    PtyRun run = startOnPty(WHIRL1_PATH, {"WHIRL_DISPLAY=terminal", "COLORTERM=truecolor",
                                          std::string("WHIRL_TERMINAL=") + row.mode});
    std::string shown;
    for (int i = 0; i < 200 && shown.find("\x1b[c") == std::string::npos; ++i) shown += readFor(run.master, 10);
    ASSERT_EQ(write(run.master, row.answers.data(), row.answers.size()), ssize_t(row.answers.size()));
    shown += readFor(run.master, 1500);
    // The stall: 0.6 s before the key, 1.4 s after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_EQ(write(run.master, "q", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int status;
    EXPECT_EQ(waitpid(run.pid, &status, WNOHANG), 0) << "the end did not wait for the terminal: it never stalled";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::thread drain([&] { shown += readFor(run.master, 2500); });
    EXPECT_EQ(waitExit(run.pid, 10), 0);
    drain.join();
    const size_t left = shown.rfind(leave);
    ASSERT_NE(left, std::string::npos) << "the alternate screen was never left";
    const size_t restored = shown.rfind(row.restore, left);
    EXPECT_NE(restored, std::string::npos) << "the mode's restore did not come whole before the leave";
    std::string why;
    EXPECT_TRUE(endsOutsideSequences(shown, why)) << why;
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
