// The adapter's scan-out: what the screen looks like, screen memory through
// the DAC, as 32-bit pixels: the live state (for one thread's tools and
// tests), or the published timeline as the beam showed it (the displays).
#pragma once

#include <cstdint>

#include "machine/timeline.h"
#include "machine/vga.h"

// A DAC component (6 bits) widened to 8 bits, so that 63 becomes 255.
constexpr uint8_t widenComponent(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Each of the DAC's 256 entries (6 bits a component) widened to 8 bits; one
// flat loop over distinct arrays, which the compiler vectorises.
inline void widenDac(const uint8_t dac[256][3], uint8_t out[256][3]) {
  const uint8_t* __restrict from = &dac[0][0];
  uint8_t* __restrict to = &out[0][0];
  for (int i = 0; i < 256 * 3; ++i) to[i] = widenComponent(from[i] & 0x3F);
}

// How a 32-bit pixel holds its colour: 0x00RRGGBB (the window, the terminal,
// the front-end seam), or the bytes red, green, blue, 255 in memory order (a
// browser canvas's image data).
enum class PixelOrder { Xrgb, Rgba };

// The 256 screen colours of the DAC's entries.
void buildColourLookup(const uint8_t dac[256][3], uint32_t lookup[256], PixelOrder order = PixelOrder::Xrgb);

// Converts all 64,000 pixels through `lookup`.
void convertPixels(const uint8_t* pixels, const uint32_t lookup[256], uint32_t* out);

// The live screen (vga::screenMemory through vga::dacRgb) into `out`.
void convertScreen(uint32_t* out, PixelOrder order = PixelOrder::Xrgb);

// ---- The scan-out of the published timeline (machine/timeline.h)

// How a presented frame takes the DAC: row by row as the beam met it (the
// period look), or one state for the whole frame.
enum class ScanoutMode { Raster, Frame };

// A presented frame shows the screen as it stood this long before the
// present, less than one refresh and one 60 Hz frame: the main loop runs its
// steps in batches shorter than this (runtime/timing.h), so the states it
// needs are published by then.
constexpr int64_t kScanoutLatency_ns = 16'000'000;

// What a frame showed, for the display's statistics and the page's tests.
struct ScanoutShown {
  uint64_t sequence;    // the newest DAC state shown
  int64_t emulated_ps;  // the emulated time shown, where the beam was
  uint64_t rowSequence[vga::kHeight];  // the state each row shows
};

// A reader's copies: one a display. Large; allocate it once.
class ScanoutReader {
 public:
  // Composes the screen as it was at wall time `showAt_ns` (steady clock;
  // a display on a thread of its own passes the present's time less
  // kScanoutLatency_ns), or at the newest state when no pace is kept or none
  // is due by then, into 64,000 pixels (none when `out` is null: only the
  // screen, the states shown and the rows' colours). False when nothing has
  // been published yet.
  bool compose(ScanoutMode mode, int64_t showAt_ns, uint32_t* out, PixelOrder order = PixelOrder::Xrgb,
               ScanoutShown* shown = nullptr);

  // Whether a compose now would show what the last one showed: that one
  // showed the newest state published in every row, over the newest screen,
  // and nothing was published since.
  bool unchanged() const;

  // The display's refresh interval in wall nanoseconds (0 while not known):
  // a display as fast as the VGA shows the VGA's own refreshes.
  void setDisplayInterval(int64_t interval_ns) { displayInterval_ns_ = interval_ns; }

  // After a compose: the screen memory it showed, and the DAC of the newest
  // state it showed (the only one, in ScanoutMode::Frame).
  const uint8_t* screen() const { return screen_; }
  const uint8_t (*shownDac() const)[3] { return states_[0].rgb; }
  // After a compose: each row's 256 colours, in the compose's pixel order,
  // from the DAC state the row showed; rows of one state share a table.
  const uint32_t* const* rowColours() const { return rowColours_; }

 private:
  static constexpr int kMaxStates = 64;  // more than four refreshes' worth
  bool tryCompose(ScanoutMode mode, int64_t showAt_ns, uint32_t* out, PixelOrder order, ScanoutShown* shown);
  int64_t displayInterval_ns_ = 0;
  int64_t lastAt_ = INT64_MIN;  // the emulated time the last compose showed
  uint64_t settledAt_ = 0;      // 1 + the newest state, when the last compose showed it in every row
  uint8_t screen_[vga::kScreenBytes] = {};
  uint64_t screenGeneration_ = 0;
  timeline::DacState states_[kMaxStates];
  uint64_t lookupOf_[kMaxStates] = {};  // 1 + the sequence each lookup was built for
  uint32_t lookups_[kMaxStates][256];
  const uint32_t* rowColours_[vga::kHeight] = {};
};
