// The emulated screen in the terminal the program was started from: the
// alternate screen with the cursor hidden, at most 30 frames a second, the
// picture re-fitted when the terminal is resized. The terminal is asked
// what it is and can do, and shown the picture in the first mode of the
// table (terminal_mode.h) proved for it, or the one WHIRL_TERMINAL names;
// what the mode changed is put back on every way out. Keys come from the
// terminal reader (host/posix/terminal.cpp), not from here.
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/terminal/render.h"
#include "frontends/terminal/terminal_mode.h"
#include "frontends/wake_wait.h"
#include "host/host.h"
#include "host/posix/process.h"
#include "host/posix/settings.h"
#include "host/posix/terminal.h"
#include "host/posix/terminal_output.h"
#include "host/posix/terminal_replies.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace {

constexpr int kFrame_us = 1000000 / 30 + 1;
// The answers to the query come in this long or not at all.
constexpr int kQueryWait_ms = 1000;
// tmux says what its client's terminal has in this long or not at all.
constexpr int kTmuxAnswer_ms = 500;
// A frame waits this long at most for a terminal that has stopped reading.
constexpr int kFrameStall_ms = 250;
// The palette entry whose set is read back, to prove that sets are taken.
constexpr int kProbeEntry = 255;

// Everything the terminal display keeps. The terminal itself (its own
// descriptor, the alternate screen, the hooks that put it back) is
// host/posix/terminal_output.cpp's; each mode's own state is its object's
// (terminal_mode.h).
struct TerminalDisplay {
  std::atomic<bool> resized{false};  // SIGWINCH or a resume came: re-fit before the next frame
  std::atomic<bool> lost{false};     // a stop put the terminal back: the mode sends all again
  const term::ModeRow* row = nullptr;  // the mode showing the picture
  term::TerminalFacts facts;           // what the terminal said and is known to do
  // What puts the terminal back: the modes' restores, each whole. Once
  // armed a restore stays as it is: a mode taking over gets a new one.
  std::string restores[4];
  int restoreCount = 0;
  std::string frameBytes;     // one frame's bytes, kept for its capacity
  WakeWait between;           // the display thread's wait between frames
};
TerminalDisplay terminalDisplay;  // the one terminal; its resize listener, called from the signal, reaches it here

void onTerminalResized() { terminalDisplay.resized.store(true); }

// After a stop: the picture whole and what the mode set, again.
void onTerminalResumed() {
  terminalDisplay.lost.store(true);
  terminalDisplay.resized.store(true);
}

TerminalDisplay& of(void* context) { return *static_cast<TerminalDisplay*>(context); }

// The terminal's size now: its cells, a cell's pixels and the window's from
// the kernel (which the terminal sets), else from the terminal's answers.
term::TerminalSize terminalSizeNow(const posix::TerminalReport& report) {
  int cols, rows;
  posix::terminalSize(cols, rows);
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
  return term::terminalSizeFrom(cols, rows, ws.ws_xpixel, ws.ws_ypixel, report);
}

// What may name the terminal: its XTVERSION answer, the variables.
term::TerminalNames terminalNames(const posix::TerminalReport& report) {
  term::TerminalNames names = posix::terminalNames();
  names.xtversion = report.terminalName;
  return names;
}

// Sets one palette entry to another colour, asks for it, and sets it back,
// in one write: true when it read back as set. The entry is put back on
// every way out meanwhile.
bool paletteSetTaken(const posix::TerminalReport& report) {
  if (!report.known[kProbeEntry]) return false;
  const uint32_t probe = report.colour[kProbeEntry] ^ 0x808080;
  char set[48];
  std::snprintf(set, sizeof set, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", kProbeEntry, unsigned(probe >> 16),
                unsigned(probe >> 8 & 0xFF), unsigned(probe & 0xFF));
  const std::string entry = std::to_string(kProbeEntry);
  const std::string putBack = "\x1b]4;" + entry + ";" + report.spelled[kProbeEntry] + "\x1b\\";
  static std::string restore;  // once armed, kept as it is
  restore = putBack;
  posix::setTerminalRestore(&restore);
  posix::armTerminalRestore();
  posix::TerminalReport back;
  const bool answered =
      askTerminal(set + ("\x1b]4;" + entry + ";?\x1b\\") + putBack + "\x1b[c", back, kQueryWait_ms);
  return answered && back.known[kProbeEntry] && back.colour[kProbeEntry] == probe;
}

// `row` shows the picture from now on: set up, fitted, and what it changes
// added to what puts the terminal back.
void startMode(TerminalDisplay& td, const term::ModeRow& row) {
  td.row = &row;
  std::string restore;
  row.mode().setUp(td.facts, restore);
  if (td.restoreCount == 0) {
    td.restores[td.restoreCount++] = restore;
    posix::setTerminalRestore(&td.restores[0]);
  } else if (!restore.empty() && td.restores[td.restoreCount - 1].find(restore) == std::string::npos &&
             td.restoreCount < int(std::size(td.restores))) {
    td.restores[td.restoreCount] = td.restores[td.restoreCount - 1] + restore;
    posix::setTerminalRestore(&td.restores[td.restoreCount++]);
  }
  row.mode().fit(terminalSizeNow(td.facts.report));
}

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
  if (posix::keysOnlyFromWindow()) {
    noteOpenFailure("no terminal display", "standard input gives no keys");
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
  const posix::Settings& settings = posix::settings();
  const bool linuxConsole = settings.term && std::strcmp(settings.term, "linux") == 0;
  posix::openTerminalOutput();
  posix::enterAlternateScreen(kFrameStall_ms, onTerminalResumed, !linuxConsole);
  // The Linux console has no alternate screen: the picture is drawn on the
  // user's screen itself, which is cleared at the end, after the mode's restore.
  static const std::string kClearScreen = "\x1b[0m\x1b[H\x1b[2J";
  if (linuxConsole) posix::setTerminalRestore(&kClearScreen, posix::kScreenRestore);

  // What the terminal can do. Asked on the alternate screen, which the first
  // frame clears: a terminal that shows what it does not understand shows it
  // only there. Inside a multiplexer no kitty command goes out.
  term::TerminalFacts& facts = td.facts;
  facts.multiplexer = term::inMultiplexer(terminalNames(facts.report));
  facts.report = posix::TerminalReport();
  askTerminal(posix::terminalQuery(term::kFirstTerminalEntry, term::kTerminalEntries, !facts.multiplexer),
              facts.report, kQueryWait_ms);
  facts.known = term::knownTerminal(terminalNames(facts.report));
  facts.multiplexer = facts.multiplexer || (facts.known && facts.known->multiplexer);
  facts.term = settings.term;
  facts.colorterm = settings.colorterm;
  facts.size = terminalSizeNow(facts.report);
  facts.paletteSetTaken = [&facts] { return paletteSetTaken(facts.report); };
  facts.tmuxClientHasRgb = [] { return posix::tmuxClientHasRgb(kTmuxAnswer_ms); };
  td.restoreCount = 0;
  startMode(td, term::chooseMode(facts, settings.terminal));
  td.resized.store(false);
  onTerminalResize(onTerminalResized);
  noteDisplayDetail(td.row->shown);
  *frame_us = kFrame_us;
  return true;
}

void presentTerminal(void* context, const Frame& frame) {
  TerminalDisplay& td = of(context);
  if (posix::terminalOutputHeld()) return;
  if (td.resized.exchange(false)) td.row->mode().fit(terminalSizeNow(td.facts.report));
  if (td.lost.exchange(false)) td.row->mode().lost();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const int64_t now_us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  while (!td.row->mode().frame(frame, now_us, td.frameBytes)) {
    // The mode cannot show the picture any more: its fallback, from now on.
    const term::ModeRow& next = term::fallbackOf(*td.row);
    if (&next == td.row) return;
    startMode(td, next);
  }
  if (td.frameBytes.empty()) return;
  // Armed before the frame changes anything, so that every way out puts it back.
  posix::armTerminalRestore();
  posix::writeWhole(td.frameBytes, kFrameStall_ms);
}

// Keys come from the terminal reader; this only waits, until woken.
void pollTerminal(void* context, int timeout_ms) { of(context).between.wait(timeout_ms); }

void wakeTerminal(void* context) { of(context).between.wake(); }

// Palette mode and the pixel modes draw from the screen memory and the DAC alone.
bool wantsPixels(void* context) {
  const term::ModeRow* row = of(context).row;
  return !row || row->needsPixels;
}

}  // namespace

// No close: the display is only ever closed at the end, where the restore
// hook stops the frame being written at its next escape sequence, puts the
// palette back and leaves the alternate screen, sooner than waiting for the
// whole frame would.
extern const Frontend kTerminalFrontend{.name = "terminal",
                                        .context = &terminalDisplay,
                                        .open = openTerminal,
                                        .present = presentTerminal,
                                        .pollInput = pollTerminal,
                                        .wake = wakeTerminal,
                                        .wantsPixels = wantsPixels,
                                        .idleBetweenFrames = true,
                                        .oneStatePerFrame = true,
                                        .keepsTextScreen = true,
                                        .triedWhenUnnamed = true};
