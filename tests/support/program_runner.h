// Runs one of the built programs as a user's shell would, and collects what
// it printed and how it ended.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // 128 + signal when ended by a signal
  std::string out, err;
};

struct ProgramOptions {
  std::vector<std::string> setEnv;    // "NAME=value"
  std::vector<std::string> unsetEnv;  // names
  std::string input;                  // written to standard input
  bool keepInputOpen = false;         // leave standard input open after `input`
  bool closeOutput = false;           // nobody reads standard output: writes to it fail
  int signalAfter_ms = -1;            // send `signal` this long after the start
  int signal = 0;
  int secondSignal = 0;               // then this one, 200 ms later
  long fileSizeLimit = -1;            // bytes a file may grow to, or -1
  bool closeInput = false;            // start with standard input closed
};

ProgramRun runProgram(const std::string& path, const ProgramOptions& options);
