// Half blocks in the nearest of the 256-colour palette: every terminal
// that takes control sequences has it, the last row of the automatic order.
#include "frontends/terminal/cells_mode.h"

namespace term {

namespace {

class Colour256Mode final : public CellsMode {
 public:
  Colour256Mode() : CellsMode(ColourDepth::Palette256) {}
  bool proved(const TerminalFacts&) const override { return true; }
};

}  // namespace

TerminalMode& colour256Mode() {
  static Colour256Mode mode;
  return mode;
}

}  // namespace term
