// What the modes of half blocks in colours (24-bit, 256) share: each cell's
// colours averaged from the pixels it covers and sent every frame
// (render.h). Nothing of the terminal's is changed, so nothing is put back.
#pragma once

#include <vector>

#include "frontends/terminal/render.h"
#include "frontends/terminal/terminal_mode.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace term {

class CellsMode : public TerminalMode {
 public:
  explicit CellsMode(ColourDepth depth) { picture_.setDepth(depth); }
  void setUp(const TerminalFacts& facts, std::string& restore) override {
    restore.clear();
    picture_.setSync(facts.report.syncOutput());
  }
  void fit(const TerminalSize& s) override { picture_.resize(s.cols, s.rows, s.cellWidth, s.cellHeight); }
  void lost() override {}
  bool frame(const Frame& frame, int64_t, std::string& out) override {
    const uint32_t* pixels = frame.pixels;
    if (!pixels) {
      // The frame a mode gave up, taken over here: converted as the display
      // converts them (a frame shows one DAC state).
      uint32_t lookup[256];
      buildColourLookup(frame.dac, lookup);
      pixels_.resize(vga::kScreenBytes);
      convertPixels(frame.indices, lookup, pixels_.data());
      pixels = pixels_.data();
    }
    picture_.encode(pixels, out);
    return true;
  }

 private:
  Picture picture_;
  std::vector<uint32_t> pixels_;
};

}  // namespace term
