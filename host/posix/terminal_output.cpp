#include "host/posix/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/posix/cut_sequences.h"
#include "host/posix/io.h"
#include "host/posix/process.h"

namespace {

// The screen taken and given back: with the alternate screen, or (a terminal
// that has none) on the user's screen itself.
constexpr const char* kShowScreen[] = {"\x1b[?25l\x1b[0m\x1b[2J", "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J"};
constexpr const char* kLeaveScreen[] = {"\x1b[?2026l\x1b[0m\x1b[?25h", "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l"};
// A sequence already begun when the end's wait is over gets this much more.
constexpr int kSequenceGrace_ms = 500;
// The frame writer looks this often whether output is held.
constexpr int kHeldLook_ms = 10;

// The flags are shared with the restore hook, which may run in a signal
// handler on another thread.
struct TerminalOutput {
  std::atomic<bool> screenShown{false};  // the screen is taken
  bool alternate = true;                 // on the alternate screen; set before the screen is first taken
  std::atomic<bool> leaving{false};      // an exit is putting the screen back: write nothing more
  std::atomic<bool> writing{false};      // a piece is being written
  std::atomic<bool> cutShort{false};     // a frame stopped partway: cutEnd ends its sequence first
  // What ends the sequence or character the cut frame left open, set by the
  // frame writer before cutShort.
  char cutEnd[posix::kMostCutEnd];
  size_t cutEndLength = 0;
  std::atomic<bool> paused{false};       // the program is stopped: the terminal is the shell's
  bool hookAdded = false;                // the restore and suspend hooks are in place
  int showStall_ms = 0;                  // how long showing the screen may wait
  void (*onResume)() = nullptr;
  int outFd = STDOUT_FILENO;
  std::atomic<const std::string*> restoreBytes[posix::kRestoreLayers] = {};  // each layer's, when armed
  std::atomic<bool> restoreArmed{false};
};
TerminalOutput out;

int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Async-signal-safe, once `stop` (leaving or paused) is set: waits (briefly)
// for a frame being written to stop, then, within kLeaveWait_ms, ends the
// sequence it cut short, writes the armed restores in layer order and
// leaves the alternate screen.
void leaveScreen(std::atomic<bool>& stop) {
  stop.store(true);
  const int64_t deadline = monotonic_ns() + int64_t(posix::kLeaveWait_ms) * 1'000'000;
  for (int i = 0; i < 100 && out.writing.load(); ++i) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  bool going = true;
  if (out.cutShort.exchange(false))
    going = posix::writeSequencesBy(out.outFd, out.cutEnd, out.cutEndLength, deadline, kSequenceGrace_ms);
  if (out.restoreArmed.exchange(false)) {
    for (auto& layer : out.restoreBytes) {
      const std::string* bytes = layer.load();
      if (going && bytes && !bytes->empty())
        going = posix::writeSequencesBy(out.outFd, bytes->data(), bytes->size(), deadline, kSequenceGrace_ms);
    }
  }
  if (out.screenShown.exchange(false) && going) {
    const char* leave = kLeaveScreen[out.alternate];
    posix::writeSequencesBy(out.outFd, leave, std::strlen(leave), deadline, kSequenceGrace_ms);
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

// A sequence begins at `at`: an ESC other than a string's ST.
bool sequenceStarts(const char* data, size_t length, size_t at) {
  return data[at] == '\x1b' && (at + 1 >= length || data[at + 1] != '\\');
}

bool writeSequencesBy(int fd, const char* data, size_t length, int64_t deadline_ns, int grace_ms) {
  size_t at = 0;
  while (at < length) {
    const int64_t limit = deadline_ns + (sequenceStarts(data, length, at) ? 0 : int64_t(grace_ms) * 1'000'000);
    const int64_t left_ns = limit - monotonic_ns();
    if (left_ns <= 0) return false;
    pollfd ready{fd, POLLOUT, 0};
    const int r = poll(&ready, 1, int((left_ns + 999'999) / 1'000'000));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    const ssize_t n = write(fd, data + at, length - at);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// Writes data[at..length) until output is held or the terminal stalls for
// `stall_ms`, in short waits, so that an end or a stop takes over the
// terminal at once; `at` is how far it got.
void writeUnlessHeld(const char* data, size_t length, size_t& at, int stall_ms) {
  int stalled_ms = 0;
  while (at < length && !out.leaving.load() && !out.paused.load()) {
    pollfd ready{out.outFd, POLLOUT, 0};
    int r = poll(&ready, 1, kHeldLook_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return;
    if (r == 0) {
      if ((stalled_ms += kHeldLook_ms) >= stall_ms) return;
      continue;
    }
    ssize_t n = write(out.outFd, data + at, length - at);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    at += size_t(n);
    stalled_ms = 0;
  }
}

void writeWhole(const std::string& bytes, int stall_ms) {
  out.writing.store(true);
  // The last frame was given up partway (the terminal stalled): its open
  // sequence is ended first; until that is out, the end would do it.
  if (out.cutShort.load()) {
    size_t at = 0;
    writeUnlessHeld(out.cutEnd, out.cutEndLength, at, stall_ms);
    if (at < out.cutEndLength) {
      if (at > 0 && out.cutShort.exchange(false)) {
        std::memmove(out.cutEnd, out.cutEnd + at, out.cutEndLength - at);
        out.cutEndLength -= at;
        out.cutShort.store(true);
      }
      out.writing.store(false);
      return;
    }
    out.cutShort.store(false);
  }
  size_t at = 0;
  writeUnlessHeld(bytes.data(), bytes.size(), at, stall_ms);
  // A frame given up partway (held, or stalled) may have left a sequence open.
  if (at > 0 && at < bytes.size()) {
    const std::string end = endOfCut(bytes, at);
    if (!end.empty()) {
      std::memcpy(out.cutEnd, end.data(), end.size());
      out.cutEndLength = end.size();
      out.cutShort.store(true);
    }
  }
  out.writing.store(false);
}


void setTerminalRestore(const std::string* bytes, int layer) {
  if (layer >= 0 && layer < kRestoreLayers) out.restoreBytes[layer].store(bytes);
}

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
