// Runs a built program on a pseudo-terminal of its own, as in a terminal
// window, and collects what it shows and how it ends.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  termios before{};  // the terminal's modes before the program ran
};

// Starts `path` on a `cols` x `rows` terminal with `setEnv` ("NAME=value")
// set and no display server.
PtyRun startOnPty(const std::string& path, const std::vector<std::string>& setEnv, int cols = 120, int rows = 40);

// Reads what the program writes for `ms` milliseconds, as a terminal would.
std::string readFor(int fd, int ms);

// The exit status (128 + signal when killed by one), or -1 if the program is
// still running after `seconds` (it is killed then, so that a hang fails the
// test rather than the run). `usage`, when given, receives its resources.
int waitExit(pid_t pid, int seconds, rusage* usage = nullptr);

// The input, output and local modes and the control characters are equal.
bool sameModes(const termios& a, const termios& b);
