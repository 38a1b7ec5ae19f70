// Sixel redrawn: the whole image each frame, each image in registers of its
// own. Proved where the terminal holds 256 registers, fits the picture, and
// is known to show a sixel image drawn afresh each frame (foot does;
// Konsole 22.12 shows a grey box). The image is the largest whose frame
// stays within the byte budget.
#include "frontends/terminal/sixel.h"
#include "frontends/terminal/terminal_mode.h"

namespace term {

namespace {

// A frame's bytes at most: at 30 frames a second, 3.8 MB/s. WHIRL1's
// picture is about 60 KB a frame at 320 x 240 and 95 KB at 640 x 480.
constexpr size_t kRedrawnFrameBytes = 128 * 1024;

class SixelRedrawnMode final : public TerminalMode {
 public:
  bool proved(const TerminalFacts& facts) const override {
    const posix::TerminalReport& r = facts.report;
    const TerminalSize& s = facts.size;
    return possible(facts) && r.sixel && sixelRegistersEnough(r) &&
           fitSixel(s.cols, s.rows, s.cellWidth, s.cellHeight, sixelLimit(r.mostSixelWidth, s.windowWidth),
                    sixelLimit(r.mostSixelHeight, s.windowHeight))
                   .scale > 0 &&
           facts.fact(&KnownTerminal::sixelRedrawn) == Known::Yes;
  }
  bool possible(const TerminalFacts& facts) const override { return !facts.multiplexer; }
  void setUp(const TerminalFacts& facts, std::string& restore) override {
    sixelSetUp(facts.report, false, setup_, restore);
    mostWidth_ = facts.report.mostSixelWidth;
    mostHeight_ = facts.report.mostSixelHeight;
  }
  void fit(const TerminalSize& s) override {
    size_ = s;
    mostScale_ = 0;
    refit();
  }
  void lost() override {}
  bool frame(const Frame& frame, int64_t, std::string& out) override {
    out.clear();
    for (;;) {
      if (picture_.fit().scale < 1) return false;
      picture_.forgetPalette();
      picture_.encode(frame.indices, frame.dac, out);
      if (out.size() <= kRedrawnFrameBytes || picture_.fit().scale == 1) break;
      // Over the budget: a scale smaller, for this size of the terminal.
      mostScale_ = picture_.fit().scale - 1;
      refit();
    }
    if (!out.empty()) out.insert(0, setup_);
    return true;
  }

 private:
  void refit() {
    int width = sixelLimit(mostWidth_, size_.windowWidth), height = sixelLimit(mostHeight_, size_.windowHeight);
    if (mostScale_ > 0) {
      width = sixelLimit(width, 320 * mostScale_);
      height = sixelLimit(height, 240 * mostScale_);
    }
    picture_.resize(size_.cols, size_.rows, size_.cellWidth, size_.cellHeight, width, height);
  }

  SixelPicture picture_;
  TerminalSize size_;
  std::string setup_;
  int mostWidth_ = 0, mostHeight_ = 0, mostScale_ = 0;
};

}  // namespace

TerminalMode& sixelRedrawnMode() {
  static SixelRedrawnMode mode;
  return mode;
}

}  // namespace term
