// The display driver's system on POSIX.
#include <time.h>
#include <unistd.h>

#include "frontends/platform.h"
#include "host/posix/io.h"
#include "host/posix/process.h"
#include "host/posix/screensaver.h"
#include "host/posix/warning_state.h"

namespace platform {

bool screensaverRun() { return posix::screensaverAsked(); }

int64_t wallClockNs() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  // Widened before multiplying, so a 32-bit time_t cannot overflow: 2 s and 5 ns give
  // 2,000,000,005.
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void writeErrorLine(const char* text, size_t length) { posix::writeWithin(STDERR_FILENO, text, length, 200); }

void clearTextScreen() {
  if (posix::terminalTakesSequences() && posix::isForeground(STDOUT_FILENO)) {
    // Erasing leaves the cursor where it was, so it is sent home as well.
    static const char kClear[] = "\x1b[H\x1b[2J";
    // The array's 8 bytes include the closing NUL; 7 are sent.
    posix::writeWithin(STDOUT_FILENO, kClear, sizeof kClear - 1, 200);
  }
}

void noteDisplayLost(const std::string& message) { posix::noteDisplayLost(message); }

bool warningWanted() { return posix::warningWanted(); }
void rememberWarningAccepted() { posix::rememberWarningAccepted(); }

void waitForever() {
  // pause returns once a signal handler has run, hence the loop.
  for (;;) pause();
}

// Declared [[noreturn]], so the call must never come back here.
void finishNow(int code, const std::string& message) { posix::finishNow(code, message); }

}  // namespace platform
