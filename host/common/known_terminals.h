// What terminals are known to do, each fact measured on a named version, and
// how the program tells which terminal it is in: the name the terminal gives
// itself (XTVERSION), else the variables terminals set for their shells.
// A terminal's answers say what it claims; these rows say what it does.
// Pure.
#pragma once

#include <string>

namespace term {

enum class Known { Unknown, Yes, No };

struct KnownTerminal {
  const char* program;   // as it names itself: XTVERSION's text up to "(" or " "
  const char* measured;  // the version the facts below were measured on
  // Palette mode animates there: cells already drawn take the new colours
  // of its OSC 4 sets (several entries a sequence), at the frame rate.
  Known paletteMode;
  // Redefining a shared sixel colour register recolours the pixels drawn in it.
  Known sixelRecolours;
  // A sixel image drawn afresh each frame shows the picture.
  Known sixelRedrawn;
  // 24-bit colour (SGR 38;2 / 48;2) shows as sent.
  Known trueColour;
  // A multiplexer: it turns an APC string into the pane's title and passes
  // no graphics on.
  bool multiplexer;
  // The title a program sets (OSC 2) shows, and XTWINOPS 22 and 23 save and
  // restore the one before it.
  Known keepsTitles;
};

// What may name the terminal; each null or empty when not given.
struct TerminalNames {
  std::string xtversion;  // the XTVERSION answer: "XTerm(379)", "Konsole 22.12.3"
  const char* term = nullptr;
  const char* konsoleVersion = nullptr, *vteVersion = nullptr, *termProgram = nullptr, *mlterm = nullptr,
              *alacritty = nullptr, *xtermVersion = nullptr;
  const char* tmux = nullptr, *screen = nullptr;  // TMUX, STY
};

// The row of the terminal so named; null when it is none measured.
const KnownTerminal* knownTerminal(const TerminalNames& names);

// Inside a multiplexer, as the environment tells before any answer: TMUX or
// STY set, or TERM screen or tmux (with any suffix).
bool inMultiplexer(const TerminalNames& names);

// The rows, for the docs and tests.
extern const KnownTerminal kKnownTerminals[];
extern const int kKnownTerminalCount;

}  // namespace term
