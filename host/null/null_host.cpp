// A host with no system behind it, for what runs the runtime's code without
// being one of the programs: the unit tests, the benchmarks, the recorder and
// the fuzzers. Nothing is shown and no key ever comes; output and errors go
// to the process's standard output and standard error as they are.
#include "host/host.h"

#include <cstdio>
#include <cstdlib>

namespace host {

const Settings& settings() {
  static const Settings none;
  return none;
}

std::string displayNames() { return ""; }  // no display at all

StartState start(bool) { return StartState{}; }
void startInput(bool) {}
void addRestoreHook(RestoreHook, bool) {}
void runRestoreHooks() {}
int screenshotAndExitCode(int code, std::string&) { return code; }
void exit(int code) { std::_Exit(code); }

void writeOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}
void writeError(const char* text, size_t length) {
  std::fwrite(text, 1, length, stderr);
  std::fflush(stderr);
}

int readInputByte() { return -1; }
void skipInputByteIf(int) {}
int waitInputByteOrKey() { return -1; }
void waitForKey(int) {}
void waitForKeyUntil(int64_t) {}
void keyPolled() {}

bool openDisplay(const char*) { return false; }
void closeDisplay() {}
bool acceptFlashing(const char*, double) { return true; }
void titleTerminal(const char*) {}

namespace {
int columns() { return 80; }
int column() { return 0; }
void write(const char*, size_t) {}
void nothing() {}
void cells(int) {}
void shape(CursorShape) {}
ScreenChange unchanged() { return ScreenChange::None; }
constexpr TextScreen kNoScreen{false, columns, column, write, nothing, cells, cells, nothing, shape, nothing, unchanged};
}  // namespace

const TextScreen& textScreen() { return kNoScreen; }

}  // namespace host
