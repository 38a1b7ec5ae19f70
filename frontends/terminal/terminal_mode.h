// The terminal display's modes, one table: each mode one object behind one
// interface, in a file of its own (kitty_mode.cpp, sixel_mode.cpp, ...), and
// one row here naming it. WHIRL_TERMINAL's values, the automatic order, the
// display's messages and the docs' list come from the rows. Pure: what the
// terminal said in, terminal bytes out; the terminal display
// (terminal_display.cpp) asks and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontends/frontend.h"
#include "host/common/known_terminals.h"
#include "host/posix/terminal_replies.h"

namespace term {

// The terminal's size: in cells, a cell's pixels (0 when not known), and
// the window's pixels (0 when not told).
struct TerminalSize {
  int cols = 80, rows = 24;
  int cellWidth = 0, cellHeight = 0;
  int windowWidth = 0, windowHeight = 0;
};

// The size from the cells, the kernel's pixels (TIOCGWINSZ; 0 when not
// set) and the terminal's answers: a cell is the window's pixels over its
// cells, the kernel's always, the answered window's where the terminal told
// no cell size (VTE answers only CSI 14 t).
TerminalSize terminalSizeFrom(int cols, int rows, int kernelWidth, int kernelHeight,
                              const posix::TerminalReport& report);

// What a mode's proof sees of the terminal.
struct TerminalFacts {
  posix::TerminalReport report;         // its answers
  const KnownTerminal* known = nullptr;  // its row of measured facts; null when not one measured
  bool multiplexer = false;             // inside tmux or screen
  const char* term = nullptr;           // TERM
  const char* colorterm = nullptr;      // COLORTERM
  TerminalSize size;
  // Asked only when a proof comes to them, a round trip each; null: false.
  std::function<bool()> paletteSetTaken;   // an entry set by OSC 4 reads back as set
  std::function<bool()> tmuxClientHasRgb;  // tmux says its client's terminal has RGB

  Known fact(Known KnownTerminal::*field) const { return known ? known->*field : Known::Unknown; }
  bool ask(const std::function<bool()>& question) const { return question && question(); }
};

class TerminalMode {
 public:
  virtual ~TerminalMode() = default;
  // Proved for this terminal by its effect or a measured fact: the
  // automatic choice takes the first row proved.
  virtual bool proved(const TerminalFacts& facts) const = 0;
  // Can be shown here when WHIRL_TERMINAL asks for it; else its fallback.
  virtual bool possible(const TerminalFacts&) const { return true; }
  // Made ready for this terminal (it sends its own set-up): `restore` gets the
  // whole sequences that put back what it changes.
  virtual void setUp(const TerminalFacts& facts, std::string& restore) = 0;
  // Fitted to the terminal's size: the next frame draws the picture whole.
  virtual void fit(const TerminalSize& size) = 0;
  // What the mode sent is gone (a stop put the terminal back): the next
  // frame sends it all again.
  virtual void lost() = 0;
  // One frame's bytes in `out` (empty: nothing to send at `now_us`, any
  // steady clock); false when the mode cannot show it (the picture no
  // longer fits, an index has no entry): its fallback takes over.
  virtual bool frame(const Frame& frame, int64_t now_us, std::string& out) = 0;
};

struct ModeRow {
  const char* name;       // WHIRL_TERMINAL's value, and what the rows' fallbacks name
  bool forced;            // WHIRL_TERMINAL takes it
  const char* shown;      // the display's line for it: "terminal: ..."
  bool needsPixels;       // its frames need Frame::pixels
  TerminalMode& (*mode)();
  const char* fallback;   // the row taking over when it cannot show the picture; null: none
};

// What puts back the palette entries 16 to 255 a mode sets: those the
// terminal told as it spelled them, OSC 104 for the others.
std::string paletteRestore(const posix::TerminalReport& report);

// The rows in the automatic order: the first proved is taken.
extern const ModeRow kTerminalModes[];
extern const int kTerminalModeCount;

// The row named `name`; null when none is.
const ModeRow* findMode(const char* name);

// WHIRL_TERMINAL's values, comma-separated, in the rows' order.
std::string forcedModeNames();

// The row to use: the one named by `forced` (WHIRL_TERMINAL), or its
// fallback where it is not possible here; unset or empty, the first row
// proved.
const ModeRow& chooseMode(const TerminalFacts& facts, const char* forced);

// The rows a mode falls back to in turn, when it cannot show a frame.
const ModeRow& fallbackOf(const ModeRow& row);

}  // namespace term
