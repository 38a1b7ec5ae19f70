// The emulated screen in the terminal the program was started from: the
// alternate screen with the cursor hidden, at most 30 frames a second, the
// picture re-fitted when the terminal is resized. Where the terminal answers
// for its palette, the picture is drawn once in its palette entries and each
// frame only sets the entries that changed (palette mode); the palette is
// put back on every way out. Keys come from the terminal reader
// (host/posix/terminal.cpp), not from here.
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/terminal/kitty.h"
#include "frontends/terminal/render.h"
#include "frontends/terminal/sixel.h"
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

// Kitty: an image with a frame for each DAC state, each sent once; Sixel:
// the picture drawn once in shared colour registers, each frame the
// registers that changed; SixelRedrawn: the whole image each frame, where
// each image has registers of its own.
enum class Mode { Kitty, Sixel, Palette, SixelRedrawn, TrueColour, Colour256 };

// Everything the terminal display keeps. The terminal itself (its own
// descriptor, the alternate screen, the hooks that put it back) is
// host/posix/terminal_output.cpp's.
struct TerminalDisplay {
  std::atomic<bool> resized{false};      // SIGWINCH or a resume came: re-fit before the next frame
  std::atomic<bool> paletteLost{false};  // a stop put the palette back: send every entry again
  Mode mode = Mode::TrueColour;
  posix::TerminalReport report;          // what the terminal said of itself
  // What puts the terminal's palette back: the entries as it told them,
  // OSC 104 for those it did not. Built at the open, only read after.
  std::string paletteRestore;
  // In sixel mode: what shares the colour registers (mode 1070 reset, 256
  // registers asked for), sent before the picture; and what puts them back,
  // the restore then.
  std::string sixelSetup, sixelRestore;
  term::SixelPicture sixelPicture;
  // In 24-bit or 256 colours: nothing to put back but, on the Linux
  // console, the screen (below).
  std::string cellsRestore;
  // In kitty mode: what deletes the image and its frames, the restore then.
  std::string kittyRestore;
  term::KittyPicture kittyPicture;
  term::Picture picture;                 // the fit and the cells between frames
  term::PalettePicture palettePicture;   // the same in palette mode
  std::string frameBytes;                // one frame's bytes, kept for its capacity
  std::vector<uint32_t> pixels;          // the frame palette mode gave up, converted here
  WakeWait between;                      // the display thread's wait between frames
};
TerminalDisplay td;  // the one terminal; its resize listener, called from the signal, reaches it here

void onTerminalResized() { td.resized.store(true); }

// After a stop: the picture whole and, in palette mode, every entry again.
void onTerminalResumed() {
  td.paletteLost.store(true);
  td.resized.store(true);
}

TerminalDisplay& of(void* context) { return *static_cast<TerminalDisplay*>(context); }

// A frame waits this long at most for a terminal that has stopped reading.
constexpr int kFrameStall_ms = 250;

void buildPaletteRestore(TerminalDisplay& td) {
  std::string told, reset;
  for (int entry = term::kFirstTerminalEntry; entry < 256; ++entry) {
    const std::string number = std::to_string(entry);
    if (td.report.known[size_t(entry)]) {
      told.append("\x1b]4;").append(number).append(";").append(td.report.spelled[size_t(entry)]).append("\x1b\\");
    } else {
      reset.append(";").append(number);
    }
  }
  td.paletteRestore = told;
  if (!reset.empty()) td.paletteRestore.append("\x1b]104").append(reset).append("\x1b\\");
}

// A character cell's size in pixels: the kernel's (which the terminal sets),
// else the terminal's answer, else 0 (taken as 1 x 2).
void cellSize(const TerminalDisplay& td, int cols, int rows, int& width, int& height) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && cols > 0 && rows > 0) {
    width = ws.ws_xpixel / cols;
    height = ws.ws_ypixel / rows;
    if (width > 0 && height > 0) return;
  }
  width = td.report.cellWidth;
  height = td.report.cellHeight;
}

// The registers can hold every colour index: 256 now, or 256 to be had.
bool sixelRegistersEnough(const posix::TerminalReport& report) {
  return report.colourRegisters >= 256 || report.mostColourRegisters >= 256;
}

// The terminal is at least 320 x 240 pixels (and its cells' size known).
bool sixelFits(const TerminalDisplay& td) {
  int cols, rows, cellWidth, cellHeight;
  posix::terminalSize(cols, rows);
  cellSize(td, cols, rows, cellWidth, cellHeight);
  return term::fitSixel(cols, rows, cellWidth, cellHeight, td.report.mostSixelWidth, td.report.mostSixelHeight).scale > 0;
}

// The sixel mode's set-up and its undoing: registers shared (mode 1070
// reset) and 256 of them; put back as found.
void buildSixelSetup(TerminalDisplay& td) {
  const posix::TerminalReport& r = td.report;
  td.sixelSetup.clear();
  td.sixelRestore.clear();
  if (td.mode == Mode::Sixel && r.privateRegistersMode == 1) {
    td.sixelSetup += "\x1b[?1070l";
    td.sixelRestore += "\x1b[?1070h";
  }
  if (r.colourRegisters >= 0 && r.colourRegisters < 256 && r.mostColourRegisters >= 256) {
    td.sixelSetup += "\x1b[?1;3;256S";
    td.sixelRestore += "\x1b[?1;3;" + std::to_string(r.colourRegisters) + "S";
  }
}

// The mode WHIRL_TERMINAL asks for; automatic (unset or empty): in this
// order, kitty graphics, sixel in shared registers, palette mode where the terminal
// answered for its palette, sixel redrawn, else the colours that TERM and
// COLORTERM (or tmux) allow.
Mode chooseMode(const TerminalDisplay& td) {
  const posix::TerminalReport& report = td.report;
  switch (posix::settings().terminalMode) {
    case posix::TerminalMode::Palette: return Mode::Palette;
    case posix::TerminalMode::TrueColour: return Mode::TrueColour;
    case posix::TerminalMode::Colour256: return Mode::Colour256;
    case posix::TerminalMode::Kitty: return Mode::Kitty;
    case posix::TerminalMode::Sixel: return report.sharedRegistersPossible() ? Mode::Sixel : Mode::SixelRedrawn;
    case posix::TerminalMode::Automatic:
    case posix::TerminalMode::Invalid: break;  // refused at the start
  }
  if (report.kittyGraphics) return Mode::Kitty;
  const bool sixel = report.sixel && sixelRegistersEnough(report) && sixelFits(td);
  if (sixel && report.sharedRegistersPossible()) return Mode::Sixel;
  if (report.known[term::kFirstTerminalEntry]) return Mode::Palette;
  if (sixel) return Mode::SixelRedrawn;
  if (term::colourDepthFor(posix::settings().term, posix::settings().colorterm) == term::ColourDepth::TrueColour)
    return Mode::TrueColour;
  // tmux's TERM says 256 colours whatever the terminal outside it has; tmux
  // itself knows.
  return posix::tmuxClientHasRgb(kTmuxAnswer_ms) ? Mode::TrueColour : Mode::Colour256;
}

void fitToTerminal(TerminalDisplay& td) {
  int cols, rows, cellWidth, cellHeight;
  posix::terminalSize(cols, rows);
  cellSize(td, cols, rows, cellWidth, cellHeight);
  td.picture.resize(cols, rows, cellWidth, cellHeight);
  td.palettePicture.resize(cols, rows, cellWidth, cellHeight);
  td.sixelPicture.resize(cols, rows, cellWidth, cellHeight, td.report.mostSixelWidth, td.report.mostSixelHeight);
  td.kittyPicture.resize(cols, rows, cellWidth, cellHeight);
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
  posix::openTerminalOutput();
  posix::enterAlternateScreen(kFrameStall_ms, onTerminalResumed);

  // What the terminal can do; one that does not answer gets no palette mode.
  // Asked on the alternate screen, which the first frame clears: a terminal
  // that shows what it does not understand shows it only there.
  td.report = posix::TerminalReport();
  askTerminal(posix::terminalQuery(term::kFirstTerminalEntry, term::kTerminalEntries), td.report, kQueryWait_ms);
  td.mode = chooseMode(td);
  buildPaletteRestore(td);
  buildSixelSetup(td);
  const bool sixel = td.mode == Mode::Sixel || td.mode == Mode::SixelRedrawn;
  td.kittyRestore = term::kittyDeleteImage();
  std::string& restore = td.mode == Mode::Kitty     ? td.kittyRestore
                         : sixel                   ? td.sixelRestore
                         : td.mode == Mode::Palette ? td.paletteRestore
                                                   : td.cellsRestore;
  // The Linux console has no alternate screen: the picture was drawn on the
  // user's screen itself, which is cleared, as the mode's end would.
  const char* termName = posix::settings().term;
  if (termName && std::strcmp(termName, "linux") == 0) restore.append("\x1b[0m\x1b[H\x1b[2J");
  posix::setTerminalRestore(&restore);
  td.picture.setDepth(td.mode == Mode::Colour256 ? term::ColourDepth::Palette256 : term::ColourDepth::TrueColour);
  td.picture.setSync(td.report.syncOutput());
  td.palettePicture.setSync(td.report.syncOutput());
  fitToTerminal(td);
  td.resized.store(false);
  onTerminalResize(onTerminalResized);
  noteDisplayDetail(td.mode == Mode::Kitty          ? "terminal: kitty graphics, a frame a DAC state"
                    : td.mode == Mode::Sixel        ? "terminal: sixel in shared colour registers"
                    : td.mode == Mode::SixelRedrawn ? "terminal: sixel redrawn"
                    : td.mode == Mode::Palette      ? "terminal: palette mode"
                    : td.mode == Mode::Colour256    ? "terminal: 256 colours"
                                                    : "terminal: 24-bit colour");
  *frame_us = kFrame_us;
  return true;
}

void presentTerminal(void* context, const Frame& frame) {
  TerminalDisplay& td = of(context);
  if (posix::terminalOutputHeld()) return;
  if (td.resized.exchange(false)) fitToTerminal(td);
  if (td.mode == Mode::Kitty) {
    // A stop deleted the image: its frames are sent again.
    if (td.paletteLost.exchange(false)) td.kittyPicture.forget();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    td.kittyPicture.encode(frame.indices, frame.dac, std::chrono::duration_cast<std::chrono::microseconds>(now).count(),
                           td.frameBytes);
    if (td.frameBytes.empty()) return;
    // Armed before the image is sent, so that every way out deletes it.
    posix::armTerminalRestore();
    posix::writeWhole(td.frameBytes, kFrameStall_ms);
    return;
  }
  if (td.mode == Mode::Sixel || td.mode == Mode::SixelRedrawn) {
    const bool lost = td.paletteLost.exchange(false);
    if (td.sixelPicture.fit().scale > 0) {
      // Private registers: each image has its own, so each frame is one.
      if (lost || td.mode == Mode::SixelRedrawn) td.sixelPicture.forgetPalette();
      const bool drawing = !td.sixelPicture.drawn();
      td.sixelPicture.encode(frame.indices, frame.dac, td.frameBytes);
      if (td.frameBytes.empty()) return;
      // Armed before the registers are shared, so that every way out puts them back.
      posix::armTerminalRestore();
      if (drawing) td.frameBytes.insert(0, td.sixelSetup);
      posix::writeWhole(td.frameBytes, kFrameStall_ms);
      return;
    }
    // The terminal became too small for the picture in pixels: cells, from
    // now on, in colours that leave its palette alone.
    td.mode = Mode::TrueColour;
  }
  if (td.mode == Mode::Palette) {
    if (td.paletteLost.exchange(false)) td.palettePicture.forgetPalette();
    // The published screen memory and DAC state the frame shows.
    if (td.palettePicture.encode(frame.indices, frame.dac, td.frameBytes)) {
      // Armed before the first entry goes out, so that every way out puts it back.
      posix::armTerminalRestore();
      posix::writeWhole(td.frameBytes, kFrameStall_ms);
      return;
    }
    // An index beyond the terminal's palette: the colours, from now on.
    td.mode = Mode::TrueColour;
  }
  const uint32_t* pixels = frame.pixels;
  if (!pixels) {
    // Asked for in palette mode, which gave up this frame: converted here as
    // the display converts them (a frame shows one DAC state).
    uint32_t lookup[256];
    buildColourLookup(frame.dac, lookup);
    td.pixels.resize(vga::kScreenBytes);
    for (size_t i = 0; i < td.pixels.size(); ++i) td.pixels[i] = lookup[frame.indices[i]];
    pixels = td.pixels.data();
  }
  td.picture.encode(pixels, td.frameBytes);
  posix::armTerminalRestore();
  posix::writeWhole(td.frameBytes, kFrameStall_ms);
}

// Keys come from the terminal reader; this only waits, until woken.
void pollTerminal(void* context, int timeout_ms) { of(context).between.wait(timeout_ms); }

void wakeTerminal(void* context) { of(context).between.wake(); }

// Palette mode draws from the screen memory and the DAC alone.
bool wantsPixels(void* context) {
  const Mode mode = of(context).mode;
  return mode != Mode::Palette && mode != Mode::Sixel && mode != Mode::SixelRedrawn && mode != Mode::Kitty;
}

}  // namespace

// No close: the display is only ever closed at the end, where the restore
// hook stops the frame being written at its next escape sequence, puts the
// palette back and leaves the alternate screen, sooner than waiting for the
// whole frame would.
extern const Frontend kTerminalFrontend{.name = "terminal",
                                        .context = &td,
                                        .open = openTerminal,
                                        .present = presentTerminal,
                                        .pollInput = pollTerminal,
                                        .wake = wakeTerminal,
                                        .wantsPixels = wantsPixels,
                                        .idleBetweenFrames = true,
                                        .oneStatePerFrame = true,
                                        .keepsTextScreen = true,
                                        .triedWhenUnnamed = true};
