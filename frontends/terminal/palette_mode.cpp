// Palette mode: half blocks drawn once in the terminal's palette entries 16
// to 255, each frame only the entries that changed (OSC 4), the terminal's
// palette put back as it told it. Proved where the terminal told its
// entries, an entry set reads back as set, and the terminal is known to
// show palette mode's frames: Konsole 22.12 takes no set; alacritty 0.11
// ignores a sequence of 8 entries or more, st 0.9 takes only a sequence's
// first; rxvt-unicode 9.30 keeps up with 7 frames a second.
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
  // The entries as the terminal told them, OSC 104 for those it did not.
  void setUp(const TerminalFacts& facts, std::string& restore) override {
    const posix::TerminalReport& r = facts.report;
    std::string told, reset;
    for (int entry = kFirstTerminalEntry; entry < 256; ++entry) {
      const std::string number = std::to_string(entry);
      if (r.known[size_t(entry)]) {
        told.append("\x1b]4;").append(number).append(";").append(r.spelled[size_t(entry)]).append("\x1b\\");
      } else {
        reset.append(";").append(number);
      }
    }
    restore = told;
    if (!reset.empty()) restore.append("\x1b]104").append(reset).append("\x1b\\");
    picture_.setSync(r.syncOutput());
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
