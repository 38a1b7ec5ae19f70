// Sixel in shared colour registers: the picture drawn once, each frame only
// the registers whose colours changed (sixel.h). Proved where the terminal
// can share its registers (mode 1070 known and not fixed), holds 256 of
// them, fits the picture, and is known to recolour drawn pixels when a
// register is redefined: xterm as a VT340 does; foot, which turns an image
// into RGB pixels as it draws it, does not.
#include "frontends/terminal/sixel.h"
#include "frontends/terminal/terminal_mode.h"

namespace term {

namespace {

class SixelMode final : public TerminalMode {
 public:
  bool proved(const TerminalFacts& facts) const override {
    const posix::TerminalReport& r = facts.report;
    return possible(facts) && r.sixel && sixelRegistersEnough(r) && fits(facts) &&
           facts.fact(&KnownTerminal::sixelRecolours) == Known::Yes;
  }
  bool possible(const TerminalFacts& facts) const override {
    return !facts.multiplexer && facts.report.sharedRegistersPossible();
  }
  void setUp(const TerminalFacts& facts, std::string& restore) override {
    sixelSetUp(facts.report, true, setup_, restore);
    mostWidth_ = facts.report.mostSixelWidth;
    mostHeight_ = facts.report.mostSixelHeight;
  }
  void fit(const TerminalSize& s) override {
    picture_.resize(s.cols, s.rows, s.cellWidth, s.cellHeight, sixelLimit(mostWidth_, s.windowWidth),
                    sixelLimit(mostHeight_, s.windowHeight));
  }
  // The registers were put back: the picture drawn whole again.
  void lost() override { picture_.forgetPalette(); }
  bool frame(const Frame& frame, int64_t, std::string& out) override {
    out.clear();
    // Too small for the picture in pixels now.
    if (picture_.fit().scale < 1) return false;
    const bool drawing = !picture_.drawn();
    picture_.encode(frame.indices, frame.dac, out);
    if (drawing && !out.empty()) out.insert(0, setup_);
    return true;
  }

 private:
  static bool fits(const TerminalFacts& facts) {
    const TerminalSize& s = facts.size;
    return fitSixel(s.cols, s.rows, s.cellWidth, s.cellHeight, sixelLimit(facts.report.mostSixelWidth, s.windowWidth),
                    sixelLimit(facts.report.mostSixelHeight, s.windowHeight))
               .scale > 0;
  }

  SixelPicture picture_;
  std::string setup_;
  int mostWidth_ = 0, mostHeight_ = 0;
};

}  // namespace

TerminalMode& sixelMode() {
  static SixelMode mode;
  return mode;
}

}  // namespace term
