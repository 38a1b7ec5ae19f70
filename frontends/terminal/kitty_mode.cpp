// kitty's graphics protocol: an image with a frame for each DAC state, each
// sent once and then only chosen (kitty.h). Proved where the terminal
// answers a probe image's added frame with OK and its frame switch with no
// error: Konsole 22.12 shows an image but answers, and does, nothing with
// frames.
#include "frontends/terminal/kitty.h"
#include "frontends/terminal/terminal_mode.h"

namespace term {

namespace {

class KittyMode final : public TerminalMode {
 public:
  bool proved(const TerminalFacts& facts) const override {
    const posix::TerminalReport& r = facts.report;
    return possible(facts) && r.kittyGraphics && r.kittyFrameAcknowledged && !r.kittyProbeFailed;
  }
  // A multiplexer would take its commands as the pane's title.
  bool possible(const TerminalFacts& facts) const override { return !facts.multiplexer; }
  void setUp(const TerminalFacts&, std::string& restore) override { restore = kittyDeleteImage(); }
  void fit(const TerminalSize& size) override {
    picture_.resize(size.cols, size.rows, size.cellWidth, size.cellHeight);
  }
  // A stop deleted the image: its frames are sent again.
  void lost() override { picture_.forget(); }
  bool frame(const Frame& frame, int64_t now_us, std::string& out) override {
    picture_.encode(frame.indices, frame.dac, now_us, out);
    return true;
  }

 private:
  KittyPicture picture_;
};

}  // namespace

TerminalMode& kittyMode() {
  static KittyMode mode;
  return mode;
}

}  // namespace term
