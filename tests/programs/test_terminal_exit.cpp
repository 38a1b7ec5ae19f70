// The program on a terminal of its own (a pseudo-terminal): whatever ends it,
// the terminal's modes are put back, even when the terminal has stopped
// reading what the program writes.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  termios before{};
};

// Starts WHIRL1 with the rings shown in the terminal, with no display server.
PtyRun startOnPty() {
  PtyRun run;
  winsize size{40, 120, 0, 0};
  run.pid = forkpty(&run.master, nullptr, nullptr, &size);
  if (run.pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("WHIRL_SCREENSHOT");
    setenv("WHIRL_DISPLAY", "terminal", 1);
    setenv("COLORTERM", "truecolor", 1);
    execl(WHIRL1_PATH, WHIRL1_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  tcgetattr(run.master, &run.before);
  return run;
}

// Drains what the program wrote for `ms` milliseconds, as a terminal would show it.
void readFor(int fd, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[65536];
  while (std::chrono::steady_clock::now() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 10000};
    if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0 && read(fd, buf, sizeof buf) <= 0) return;
  }
}

// The exit status, or -1 if the program is still running after `seconds`
// (it is killed then, so that a hang fails the test rather than the run).
int waitExit(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalExit, EverySignalThatEndsTheProgramPutsTheModesBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    PtyRun run = startOnPty();
    readFor(run.master, 700);
    termios during;
    tcgetattr(run.master, &during);
    EXPECT_FALSE(sameModes(during, run.before)) << "the terminal is not in raw mode while running";
    kill(run.pid, sig);
    std::thread drain([&] { readFor(run.master, 1500); });
    EXPECT_EQ(waitExit(run.pid, 10), 128 + sig);
    drain.join();
    termios after;
    ASSERT_EQ(tcgetattr(run.master, &after), 0);
    EXPECT_TRUE(sameModes(after, run.before));
    close(run.master);
  }
}

TEST(TerminalExit, ATerminalThatStoppedReadingDoesNotHoldTheProgram) {
  PtyRun run = startOnPty();
  // Nothing is read: within a few frames the terminal's buffer is full.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(run.pid, SIGTERM);
  EXPECT_EQ(waitExit(run.pid, 10), 143);
  termios after;
  ASSERT_EQ(tcgetattr(run.master, &after), 0);
  EXPECT_TRUE(sameModes(after, run.before));
  close(run.master);
}

}  // namespace
