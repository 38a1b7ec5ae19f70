/*
 * Forks a program onto a new pseudo-terminal and keeps the master side, through which the caller
 * reads output, types keys and inspects the modes. The modes saved at the start are what sameModes
 * is later given to compare with those after the end. waitExit also reaps the child, so a pid it
 * has waited for must not be used again.
 */
#include "support/pty_run.h"

#include <pty.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

PtyRun startOnPty(const std::string& path, const std::vector<std::string>& setEnv, int cols, int rows) {
  PtyRun run;
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
  // The child starts the program only once the modes before it are read: a
  // loaded machine could otherwise let the program set raw mode first.
  int go[2];
  if (pipe(go) != 0) return run;
  run.pid = forkpty(&run.master, nullptr, nullptr, &size);
  if (run.pid == 0) {
    // With its own write end closed, the child reads end of file and exits with 127 if the parent
    // goes away before the go byte.
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(127);
    close(go[0]);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WHIRL_SCREENSHOT", "WHIRL_PACE", "WHIRL_STATS"})
      unsetenv(name);
    for (const std::string& kv : setEnv) putenv(const_cast<char*>(kv.c_str()));
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(go[0]);
  tcgetattr(run.master, &run.before);
  ssize_t ignored = write(go[1], "x", 1);
  (void)ignored;
  close(go[1]);
  return run;
}

std::string readFor(int fd, int ms) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[65536];
  while (std::chrono::steady_clock::now() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Set afresh each round because Linux select changes it; 10 ms bounds how far a silent
    // terminal can overrun the deadline.
    timeval tv{0, 10000};
    if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0) {
      ssize_t n = read(fd, buf, sizeof buf);
      // On Linux the master's read fails once the program's side is closed, so this returns early
      // with what was gathered.
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
  }
  return out;
}

int waitExit(pid_t pid, int seconds, rusage* usage) {
  // One try every 10 ms: 10 seconds make 1000 tries.
  for (int i = 0; i < seconds * 100; ++i) {
    int status;
    if (wait4(pid, &status, WNOHANG, usage) == pid)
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
