// Half blocks in 24-bit colour: where the terminal is known to show it, or
// TERM and COLORTERM say it has it, or inside tmux, tmux says its client's
// terminal has RGB.
#include "frontends/terminal/cells_mode.h"

namespace term {

namespace {

class TrueColourMode final : public CellsMode {
 public:
  TrueColourMode() : CellsMode(ColourDepth::TrueColour) {}
  bool proved(const TerminalFacts& facts) const override {
    return facts.fact(&KnownTerminal::trueColour) == Known::Yes ||
           colourDepthFor(facts.term, facts.colorterm) == ColourDepth::TrueColour || facts.ask(facts.tmuxClientHasRgb);
  }
};

}  // namespace

TerminalMode& trueColourMode() {
  static TrueColourMode mode;
  return mode;
}

}  // namespace term
