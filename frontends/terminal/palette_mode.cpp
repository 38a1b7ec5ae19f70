// Palette mode: half blocks drawn once in the terminal's palette entries 16
// to 255, each frame only the entries that changed (OSC 4), the terminal's
// palette put back as it told it. Proved where the terminal told its
// entries, an entry set reads back as set, and the terminal is known to
// show palette mode's frames: Konsole 22.12 takes no set; alacritty 0.11
// ignores a sequence of 8 entries or more, st 0.9 takes only a sequence's
// first; rxvt-unicode 9.30 takes some 3 ms an entry, 0.74 s for a frame
// of 240.
#include "frontends/terminal/render.h"
#include "frontends/terminal/terminal_mode.h"

namespace term {

namespace {

class PaletteMode final : public TerminalMode {
 public:
  bool proved(const TerminalFacts& facts) const override {
    return facts.report.known[size_t(kFirstTerminalEntry)] &&
           facts.fact(&KnownTerminal::paletteMode) == Known::Yes && facts.ask(facts.paletteSetTaken);
  }
  void setUp(const TerminalFacts& facts, std::string& restore) override {
    restore = paletteRestore(facts.report);
    picture_.setSync(facts.report.syncOutput());
  }
  void fit(const TerminalSize& s) override { picture_.resize(s.cols, s.rows, s.cellWidth, s.cellHeight); }
  // The palette was put back: every entry sent again.
  void lost() override { picture_.forgetPalette(); }
  // False for an index beyond the terminal's palette.
  bool frame(const Frame& frame, int64_t, std::string& out) override {
    return picture_.encode(frame.indices, frame.dac, out);
  }

 private:
  PalettePicture picture_;
};

}  // namespace

TerminalMode& paletteMode() {
  static PaletteMode mode;
  return mode;
}

}  // namespace term
