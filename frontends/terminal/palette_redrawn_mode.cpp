// Palette redrawn: half blocks in the terminal's palette entries 16 to 255,
// each entry set once to a colour the DAC holds, and each frame the cells
// drawn again in the entries of their colours. The DAC's rotation only moves
// its colours between indices (WHIRL1's 255 entries hold 196 colours), so
// after the first frame no entry is set again. For a terminal whose 24-bit
// colour is not exact and whose palette sets are too slow for palette mode:
// rxvt-unicode 9.30 repaints the whole screen for each entry set, some 3 ms.
// Proved where an entry set reads back as set. Each set is a sequence of its
// own: st 0.9 takes only a sequence's first, alacritty 0.11 none of 8 or more.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "frontends/terminal/render.h"
#include "frontends/terminal/terminal_mode.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace term {

namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;  // an entry holding no colour of ours yet
constexpr uint32_t kBlack = 0;          // entry 16 always: the margins' colour

class PaletteRedrawnMode final : public TerminalMode {
 public:
  PaletteRedrawnMode() { forget(); }
  bool proved(const TerminalFacts& facts) const override {
    return facts.report.known[size_t(kFirstTerminalEntry)] && facts.ask(facts.paletteSetTaken);
  }
  void setUp(const TerminalFacts& facts, std::string& restore) override {
    restore = paletteRestore(facts.report);
    sync_ = facts.report.syncOutput();
    forget();
  }
  void fit(const TerminalSize& s) override {
    fit_ = fitPicture(s.cols, s.rows, s.cellWidth, s.cellHeight);
    columns_ = centreSamples(fit_.cols, vga::kWidth);
    halfRows_ = centreSamples(2 * fit_.rows, vga::kHeight);
    sampled_.assign(size_t(fit_.cols) * size_t(2 * fit_.rows), 0);
    drawn_.clear();
  }
  // The terminal's palette was put back: every entry set again, every cell drawn.
  void lost() override { forget(); }
  // False when a frame holds more colours than there are entries.
  bool frame(const Frame& frame, int64_t, std::string& out) override {
    out.clear();
    if (sampled_.empty()) fit({80, 24, 0, 0, 0, 0});
    uint32_t colours[256];
    buildColourLookup(frame.dac, colours);
    // Each half cell names the index of the source pixel at its centre.
    bool used[256] = {};
    uint8_t* cell = sampled_.data();
    for (int y : halfRows_) {
      const uint8_t* line = frame.indices + size_t(y) * vga::kWidth;
      for (int x : columns_) used[*cell++ = line[x]] = true;
    }
    ++frames_;
    std::string sets;
    if (!blackSent_) appendSet(sets, 0, kBlack);
    blackSent_ = true;
    // The entries already holding this frame's colours are kept, then the
    // colours new to the terminal take free entries, or those unused longest.
    int entryFor[256];
    for (int k = 0; k < 256; ++k) {
      if (!used[k]) continue;
      const auto held = entryOf_.find(colours[k]);
      entryFor[k] = held == entryOf_.end() ? -1 : held->second;
      if (entryFor[k] >= 0) usedIn_[entryFor[k]] = frames_;
    }
    for (int k = 0; k < 256; ++k) {
      if (!used[k] || entryFor[k] >= 0) continue;
      const auto held = entryOf_.find(colours[k]);  // a colour of two indices, taken already
      entryFor[k] = held != entryOf_.end() ? held->second : take(colours[k]);
      if (entryFor[k] < 0) {
        forget();  // what the terminal holds is no longer known
        return false;
      }
      if (held == entryOf_.end()) appendSet(sets, entryFor[k], colours[k]);
      usedIn_[entryFor[k]] = frames_;
    }
    cells_.resize(sampled_.size());
    for (size_t i = 0; i < sampled_.size(); ++i) cells_[i] = uint32_t(kFirstTerminalEntry + entryFor[sampled_[i]]);
    if (sets.empty() && cells_ == drawn_) return true;
    if (sync_) out.append("\x1b[?2026h");
    out.append(sets);
    std::string drawing;
    encodeCells(fit_, cells_.data(), ColourDepth::TerminalPalette, drawn_.empty(), false, drawing);
    out.append(drawing);
    if (sync_) out.append("\x1b[?2026l");
    drawn_ = cells_;
    return true;
  }

 private:
  void forget() {
    std::fill(std::begin(colourIn_), std::end(colourIn_), kFree);
    std::fill(std::begin(usedIn_), std::end(usedIn_), 0);
    entryOf_.clear();
    colourIn_[0] = kBlack;
    entryOf_[kBlack] = 0;
    blackSent_ = false;
    drawn_.clear();
  }
  // An entry for `colour`: a free one, else the one unused longest that this
  // frame does not need; -1 when every entry is needed.
  int take(uint32_t colour) {
    int best = -1;
    for (int e = 1; e < kTerminalEntries; ++e) {
      if (colourIn_[e] == kFree) {
        best = e;
        break;
      }
      if (usedIn_[e] < frames_ && (best < 0 || usedIn_[e] < usedIn_[best])) best = e;
    }
    if (best < 0) return -1;
    if (colourIn_[best] != kFree) entryOf_.erase(colourIn_[best]);
    colourIn_[best] = colour;
    entryOf_[colour] = best;
    return best;
  }
  static void appendSet(std::string& out, int entry, uint32_t colour) {
    char set[40];
    std::snprintf(set, sizeof set, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", kFirstTerminalEntry + entry,
                  unsigned(colour >> 16 & 0xFF), unsigned(colour >> 8 & 0xFF), unsigned(colour & 0xFF));
    out.append(set);
  }

  Fit fit_;
  std::vector<int> columns_, halfRows_;  // the source pixel of each cell column and half row
  std::vector<uint8_t> sampled_;         // each half cell's index this frame
  std::vector<uint32_t> cells_, drawn_;  // each half cell's entry: this frame's, and as drawn (empty: none)
  uint32_t colourIn_[kTerminalEntries];  // the colour entry 16 + e holds; kFree when none of ours
  uint64_t usedIn_[kTerminalEntries];    // the last frame that needed entry 16 + e
  std::unordered_map<uint32_t, int> entryOf_;  // the entry holding each colour
  uint64_t frames_ = 0;
  bool blackSent_ = false;
  bool sync_ = false;
};

}  // namespace

TerminalMode& paletteRedrawnMode() {
  static PaletteRedrawnMode mode;
  return mode;
}

}  // namespace term
