// The emulated screen in the terminal the program was started from: the
// alternate screen with the cursor hidden, at most 30 frames a second, the
// picture re-fitted when the terminal is resized. Keys come from the
// terminal reader (host/posix/terminal.cpp), not from here.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "frontends/frontend.h"
#include "frontends/terminal/render.h"
#include "frontends/wake_wait.h"
#include "host/host.h"
#include "host/posix/process.h"
#include "host/posix/settings.h"
#include "host/posix/terminal.h"
#include "host/posix/terminal_output.h"

namespace {

constexpr int kFrame_us = 1000000 / 30 + 1;

// Everything the terminal display keeps. The terminal itself (its own
// descriptor, the alternate screen, the hooks that put it back) is
// host/posix/terminal_output.cpp's.
struct TerminalDisplay {
  std::atomic<bool> resized{false};      // SIGWINCH or a resume came: re-fit before the next frame
  term::Picture picture;                 // the fit and the cells between frames
  std::string frameBytes;                // one frame's bytes, kept for its capacity
  WakeWait between;                      // the display thread's wait between frames
};
TerminalDisplay td;  // the one terminal; its resize listener, called from the signal, reaches it here

void onTerminalResized() { td.resized.store(true); }

TerminalDisplay& of(void* context) { return *static_cast<TerminalDisplay*>(context); }

// A frame waits this long at most for a terminal that has stopped reading.
constexpr int kFrameStall_ms = 250;

bool openTerminal(void* context, const char*, int* frame_us) {
  TerminalDisplay& td = of(context);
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
  posix::openTerminalOutput();

  td.picture.setDepth(term::colourDepthFor(posix::settings().term, posix::settings().colorterm));
  int cols, rows;
  posix::terminalSize(cols, rows);
  td.picture.resize(cols, rows);
  td.resized.store(false);
  onTerminalResize(onTerminalResized);

  posix::enterAlternateScreen(kFrameStall_ms, onTerminalResized);
  *frame_us = kFrame_us;
  return true;
}

void presentTerminal(void* context, const uint32_t* pixels) {
  TerminalDisplay& td = of(context);
  if (posix::terminalOutputHeld()) return;
  if (td.resized.exchange(false)) {
    int cols, rows;
    posix::terminalSize(cols, rows);
    td.picture.resize(cols, rows);
  }
  td.picture.encode(pixels, td.frameBytes);
  posix::writeCutAtEscape(td.frameBytes, kFrameStall_ms);
}

// Keys come from the terminal reader; this only waits, until woken.
void pollTerminal(void* context, int timeout_ms) { of(context).between.wait(timeout_ms); }

void wakeTerminal(void* context) { of(context).between.wake(); }

}  // namespace

// No close: the display is only ever closed at the end, where the restore
// hook stops the frame being written at its next piece and leaves the
// alternate screen, sooner than waiting for the whole frame would.
const Frontend kTerminalFrontend{"terminal", &td, openTerminal, presentTerminal, pollTerminal, wakeTerminal};
