#include "host/posix/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/posix/io.h"
#include "host/posix/process.h"

namespace {

// The screen taken and given back: with the alternate screen, or (a terminal
// that has none) on the user's screen itself. Each sequence begins with ESC,
// which also ends any sequence cut short.
constexpr const char* kShowScreen[] = {"\x1b[?25l\x1b[0m\x1b[2J", "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J"};
constexpr const char* kLeaveScreen[] = {"\x1b[?2026l\x1b[0m\x1b[?25h", "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l"};
// The exit waits this long at most for the bytes that put the screen back.
constexpr int kLeaveStall_ms = 200;

// The flags are shared with the restore hook, which may run in a signal
// handler on another thread.
struct TerminalOutput {
  std::atomic<bool> screenShown{false};  // the screen is taken
  bool alternate = true;                 // on the alternate screen; set before the screen is first taken
  std::atomic<bool> leaving{false};      // an exit is putting the screen back: write nothing more
  std::atomic<bool> writing{false};      // a piece is being written
  std::atomic<bool> paused{false};       // the program is stopped: the terminal is the shell's
  bool hookAdded = false;                // the restore and suspend hooks are in place
  int showStall_ms = 0;                  // how long showing the screen may wait
  void (*onResume)() = nullptr;
  int outFd = STDOUT_FILENO;
  std::atomic<const std::string*> restoreBytes{nullptr};  // the owner's restore, when armed
  std::atomic<bool> restoreArmed{false};
};
TerminalOutput out;

// Async-signal-safe, once `stop` (leaving or paused) is set: waits (briefly)
// for a piece being written to finish, then leaves the alternate screen.
void leaveScreen(std::atomic<bool>& stop) {
  stop.store(true);
  for (int i = 0; i < 200 && out.writing.load(); ++i) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  if (out.restoreArmed.exchange(false)) {
    if (const std::string* bytes = out.restoreBytes.load())
      posix::writeToTerminal(bytes->data(), bytes->size(), kLeaveStall_ms);
  }
  if (out.screenShown.exchange(false)) {
    const char* leave = kLeaveScreen[out.alternate];
    posix::writeToTerminal(leave, std::strlen(leave), kLeaveStall_ms);
  }
}

// Restore hook, also run from signal handlers.
void restoreScreen() { leaveScreen(out.leaving); }

// Suspend hook: the main screen back while the program is stopped; on
// resume the alternate screen again, for the owner to draw whole.
void suspendScreen(bool resume) {
  if (!resume) {
    leaveScreen(out.paused);
    return;
  }
  if (out.leaving.load()) return;
  out.screenShown.store(true);
  posix::writeToTerminal(kShowScreen[out.alternate], std::strlen(kShowScreen[out.alternate]), out.showStall_ms);
  if (out.onResume) out.onResume();
  out.paused.store(false);
}

}  // namespace

namespace posix {

void openTerminalOutput() {
  if (out.outFd != STDOUT_FILENO) return;
  int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (const char* name = ttyname(STDOUT_FILENO)) fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd >= 0) out.outFd = fd;
}

bool writeToTerminal(const char* data, size_t length, int stall_ms) {
  return writeWithin(out.outFd, data, length, stall_ms);
}

void writeWhole(const std::string& bytes, int stall_ms) {
  const char* data = bytes.data();
  size_t at = 0;
  out.writing.store(true);
  while (at < bytes.size()) {
    if (out.leaving.load() || out.paused.load()) {
      // Held: to the next escape sequence, which the restore may follow.
      size_t next = at == 0 ? 0 : bytes.find('\x1b', at);
      if (next == std::string::npos) next = bytes.size();
      if (next > at) writeToTerminal(data + at, next - at, stall_ms);
      break;
    }
    pollfd ready{out.outFd, POLLOUT, 0};
    int r = poll(&ready, 1, stall_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // stalled or gone
    ssize_t n = write(out.outFd, data + at, bytes.size() - at);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    at += size_t(n);
  }
  out.writing.store(false);
}

void setTerminalRestore(const std::string* bytes) { out.restoreBytes.store(bytes); }

void armTerminalRestore() { out.restoreArmed.store(true); }

void enterAlternateScreen(int stall_ms, void (*onResume)(), bool alternate) {
  out.leaving.store(false);
  if (!out.hookAdded) {
    out.alternate = alternate;
    out.showStall_ms = stall_ms;
    out.onResume = onResume;
    host::addRestoreHook(restoreScreen, true);
    addSuspendHook(suspendScreen);
    out.hookAdded = true;
  }
  out.screenShown.store(true);
  writeToTerminal(kShowScreen[out.alternate], std::strlen(kShowScreen[out.alternate]), stall_ms);
}

bool terminalOutputHeld() { return out.leaving.load() || out.paused.load(); }

}  // namespace posix
