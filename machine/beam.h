// The beam of mode 13h: when the VGA scans each row of the picture. A
// refresh is 449 lines of 800 dot clocks at 25.175 MHz (70.086 Hz); its first
// 400 lines are visible, each of the 200 rows scanned on two of them, and
// the other 49 are the vertical blank. The refresh runs freely from emulated
// time 0, and nothing the programs do waits for it, nor reads where it is:
// so a display may show refreshes that begin elsewhere (lockedRefreshStart_ps).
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

// One refresh's visible scan (its 400 lines, 12.71 ms), and one whole refresh
// (14.27 ms).
int64_t visibleScan_ps();
int64_t refreshPeriod_ps();
// The same, rounded down, for the timing rules checked at compile time.
constexpr int64_t kVisibleScanFloor_ps = kVisibleLines * kClocksPerLine * 1'000'000'000'000 / kDotClock_Hz;
constexpr int64_t kRefreshFloor_ps = kClocksPerRefresh * 1'000'000'000'000 / kDotClock_Hz;

// A display whose refresh interval is at most this (70 Hz and faster, with
// room for a measured interval's jitter) shows the VGA's own refreshes.
constexpr int64_t kFastDisplayInterval_ps = 14'500'000'000;

// The start of the refresh a present shows, whole, when it samples the
// machine at emulated time `sample_ps`: its last row is scanned by then.
// - A display at least as fast as the VGA (`displayInterval_ps` at most
//   kFastDisplayInterval_ps) shows the free-running refresh last complete.
// - Otherwise (0: not known) the refresh begins one visible scan before the
//   sample, moved back to the free-running refresh's start by whole steps of
//   `step_ps` (the program's step interval; 0: not known), so that the seams
//   fall in the rows where that refresh has them and roll as slowly; a step
//   as long as a refresh, or one not known, leaves it one visible scan before.
int64_t lockedRefreshStart_ps(int64_t sample_ps, int64_t step_ps, int64_t displayInterval_ps);

// When each row of a refresh begun at `start_ps` is scanned.
void rowTimesFrom(int64_t start_ps, int64_t rowTime[vga::kHeight]);

// Which of `count` DAC states, begun at the ascending times `stateTime`,
// each row shows: the last one begun at or before the row's time, or -1
// when every state began after it.
void statesShown(const int64_t rowTime[vga::kHeight], const int64_t* stateTime, int count,
                 int16_t shown[vga::kHeight]);

}  // namespace beam
