// The beam of mode 13h: when the VGA scans each row of the picture. A
// refresh is 449 lines of 800 dot clocks at 25.175 MHz (70.086 Hz); its first
// 400 lines are visible, each of the 200 rows scanned on two of them, and
// the other 49 are the vertical blank. The refresh runs freely from emulated
// time 0, and nothing the programs do waits for it.
#pragma once

#include <cstdint>

#include "machine/vga.h"

namespace beam {

constexpr int64_t kDotClock_Hz = 25'175'000;
constexpr int64_t kClocksPerLine = 800;
constexpr int64_t kLinesPerRefresh = 449;
constexpr int64_t kVisibleLines = 400;
constexpr int64_t kLinesPerRow = kVisibleLines / vga::kHeight;
constexpr int64_t kClocksPerRefresh = kClocksPerLine * kLinesPerRefresh;

// When dot clock `clocks` begins, in emulated picoseconds rounded down, and
// the dot clock under way at an emulated time.
int64_t clocksToPs(int64_t clocks);
int64_t clockAt(int64_t ps);

// The emulated time of refresh `refresh`'s start (its first visible line).
inline int64_t refreshStart_ps(int64_t refresh) { return clocksToPs(refresh * kClocksPerRefresh); }
// The refresh under way at an emulated time.
inline int64_t refreshAt(int64_t ps) { return clockAt(ps) / kClocksPerRefresh; }

// When the beam begins row `y`'s first scan line in `refresh`.
inline int64_t rowStart_ps(int64_t refresh, int y) {
  return clocksToPs(refresh * kClocksPerRefresh + int64_t(y) * kLinesPerRow * kClocksPerLine);
}

// For each row, the last time at or before `now_ps` that the beam began
// scanning it: what a screen shows at `now_ps`, rows above the beam from
// the refresh under way and rows below it from the one before.
void lastRowStarts(int64_t now_ps, int64_t rowTime[vga::kHeight]);

// Which of `count` DAC states, begun at the ascending times `stateTime`,
// each row shows: the last one begun at or before the row's time, or -1
// when every state began after it.
void statesShown(const int64_t rowTime[vga::kHeight], const int64_t* stateTime, int count,
                 int16_t shown[vga::kHeight]);

}  // namespace beam
