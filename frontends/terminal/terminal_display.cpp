// The emulated screen in the terminal the program was started from: the
// alternate screen with the cursor hidden, at most 30 frames a second, the
// picture re-fitted when the terminal is resized. Keys come from the
// terminal reader (host/posix/terminal.cpp), not from here.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "frontends/frontend.h"
#include "frontends/terminal/render.h"
#include "host/host.h"
#include "host/posix/io.h"
#include "host/posix/process.h"
#include "host/posix/settings.h"
#include "host/posix/terminal.h"

namespace {

constexpr char kShowScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Each sequence begins with ESC, which also ends any sequence cut short.
constexpr char kLeaveScreen[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int kFrame_us = 1000000 / 30 + 1;
constexpr size_t kChunkBytes = 8192;

// Everything the terminal display keeps; the flags are shared with the
// restore hook, which may run in a signal handler on another thread.
struct TerminalDisplay {
  std::atomic<bool> screenShown{false};  // the alternate screen is up
  std::atomic<bool> leaving{false};      // an exit is putting the screen back: write nothing more
  std::atomic<bool> writing{false};      // the display thread is inside write()
  std::atomic<bool> resized{false};      // SIGWINCH came: re-fit before the next frame
  std::atomic<bool> paused{false};       // the program is stopped: the terminal is the shell's
  bool hookAdded = false;                // the restore hook is in place
  term::Picture picture;                 // the fit and the cells between frames
  std::string frameBytes;                // one frame's bytes, kept for its capacity
  // The terminal, opened afresh without blocking, so that a terminal which
  // has stopped reading can stall neither a frame nor an exit; standard
  // output's own descriptor, shared with the shell, is left as it is.
  int outFd = STDOUT_FILENO;
  // Ends the display thread's wait between frames at once.
  std::mutex wakeLock;
  std::condition_variable wakeSignal;
  bool wakeRequested = false;
};
TerminalDisplay td;

void onTerminalResized() { td.resized.store(true); }

void openOwnDescriptor() {
  if (td.outFd != STDOUT_FILENO) return;
  int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (const char* name = ttyname(STDOUT_FILENO)) fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd >= 0) td.outFd = fd;
}

// A frame waits this long at most for a terminal that has stopped reading,
// and the exit this long for the bytes that put the screen back.
constexpr int kFrameStall_ms = 250;
constexpr int kLeaveStall_ms = 200;

// Async-signal-safe; false when the terminal is gone or stalled.
bool writeToTerminal(const char* data, size_t length, int stall_ms) {
  return posix::writeWithin(td.outFd, data, length, stall_ms);
}

// Writes a frame in pieces that end just before an escape sequence, so that
// an exit between two pieces never leaves half a sequence or character.
void writeFrame(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.size();
    if (end - at > kChunkBytes) {
      size_t cut = bytes.rfind('\x1b', at + kChunkBytes);
      end = cut != std::string::npos && cut > at ? cut : at + kChunkBytes;
    }
    td.writing.store(true);
    if (td.leaving.load() || td.paused.load()) {
      td.writing.store(false);
      return;
    }
    bool ok = writeToTerminal(bytes.data() + at, end - at, kFrameStall_ms);
    td.writing.store(false);
    if (!ok) return;
    at = end;
  }
}

// Async-signal-safe, once `stop` (leaving or paused) is set: waits (briefly)
// for a piece being written to finish, then leaves the alternate screen.
void leaveScreen(std::atomic<bool>& stop) {
  stop.store(true);
  for (int i = 0; i < 200 && td.writing.load(); ++i) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  if (td.screenShown.exchange(false)) writeToTerminal(kLeaveScreen, sizeof kLeaveScreen - 1, kLeaveStall_ms);
}

// Restore hook, also run from signal handlers.
void restoreScreen() { leaveScreen(td.leaving); }

// Suspend hook: the main screen back while the program is stopped; on
// resume the picture again, re-fitted and drawn whole.
void suspendScreen(bool resume) {
  if (!resume) {
    leaveScreen(td.paused);
    return;
  }
  if (td.leaving.load()) return;
  td.screenShown.store(true);
  writeToTerminal(kShowScreen, sizeof kShowScreen - 1, kFrameStall_ms);
  td.resized.store(true);
  td.paused.store(false);
}

bool openTerminal(const char*, int* frame_us) {
  if (!isatty(STDOUT_FILENO)) {
    noteOpenFailure("no terminal display", "standard output is not a terminal");
    return false;
  }
  if (!posix::terminalTakesSequences()) {
    noteOpenFailure("no terminal display", "TERM is dumb");
    return false;
  }
  if (!posix::isForeground(STDOUT_FILENO)) {
    noteOpenFailure("no terminal display", "the program is not the terminal's foreground job");
    return false;
  }
  // Exit signals go to the other threads, so the restore hook never waits
  // on a write of this thread's own; an exit's writes never stop on SIGTTOU.
  posix::blockExitSignalsOnThisThread();
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGWINCH);
  sigaddset(&blocked, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  openOwnDescriptor();

  td.picture.setDepth(term::colourDepthFor(posix::settings().term, posix::settings().colorterm));
  int cols, rows;
  posix::terminalSize(cols, rows);
  td.picture.resize(cols, rows);
  td.resized.store(false);
  onTerminalResize(onTerminalResized);

  td.leaving.store(false);
  if (!td.hookAdded) {
    host::addRestoreHook(restoreScreen, true);
    posix::addSuspendHook(suspendScreen);
    td.hookAdded = true;
  }
  td.screenShown.store(true);
  writeToTerminal(kShowScreen, sizeof kShowScreen - 1, kFrameStall_ms);
  *frame_us = kFrame_us;
  return true;
}

void presentTerminal(const uint32_t* pixels) {
  if (td.leaving.load() || td.paused.load()) return;
  if (td.resized.exchange(false)) {
    int cols, rows;
    posix::terminalSize(cols, rows);
    td.picture.resize(cols, rows);
  }
  td.picture.encode(pixels, td.frameBytes);
  writeFrame(td.frameBytes);
}

// Keys come from the terminal reader; this only waits, until woken.
void pollTerminal(int timeout_ms) {
  std::unique_lock<std::mutex> lock(td.wakeLock);
  td.wakeSignal.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return td.wakeRequested; });
  td.wakeRequested = false;
}

void wakeTerminal() {
  {
    std::lock_guard<std::mutex> lock(td.wakeLock);
    td.wakeRequested = true;
  }
  td.wakeSignal.notify_one();
}

}  // namespace

// No close: the display is only ever closed at the end, where the restore
// hook stops the frame being written at its next piece and leaves the
// alternate screen, sooner than waiting for the whole frame would.
const Frontend kTerminalFrontend{"terminal", openTerminal, presentTerminal, pollTerminal, wakeTerminal};
