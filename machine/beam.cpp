#include "machine/beam.h"

namespace beam {

namespace {

// A clock is 10^12 / kDotClock_Hz ps, in lowest terms kPsPerClocks ps a
// kClocksPerPs clocks. A day's picoseconds times the clock rate is past 64
// bits, so each is split into whole periods and a rest: exact, and in 64
// bits on every processor (32-bit x86 has no 128-bit integers).
constexpr int64_t gcd(int64_t a, int64_t b) { return b == 0 ? a : gcd(b, a % b); }
constexpr int64_t kPsPerClocks = 1'000'000'000'000 / gcd(1'000'000'000'000, kDotClock_Hz);
constexpr int64_t kClocksPerPs = kDotClock_Hz / gcd(1'000'000'000'000, kDotClock_Hz);
static_assert(kPsPerClocks < (int64_t(1) << 31) && kClocksPerPs < (int64_t(1) << 31), "the rest's product fits");

// value * multiplier / divisor, truncated as 128-bit arithmetic would.
int64_t scaled(int64_t value, int64_t multiplier, int64_t divisor) {
  return value / divisor * multiplier + value % divisor * multiplier / divisor;
}

}  // namespace

int64_t clocksToPs(int64_t clocks) { return scaled(clocks, kPsPerClocks, kClocksPerPs); }

int64_t clockAt(int64_t ps) {
  int64_t c = scaled(ps, kClocksPerPs, kPsPerClocks);
  // clocksToPs rounds down, so the quotient can be one off either way.
  while (clocksToPs(c + 1) <= ps) ++c;
  while (clocksToPs(c) > ps) --c;
  return c;
}

int64_t visibleScan_ps() { return clocksToPs(kVisibleLines * kClocksPerLine); }
int64_t refreshPeriod_ps() { return clocksToPs(kClocksPerRefresh); }

int64_t lockedRefreshStart_ps(int64_t sample_ps, int64_t step_ps, int64_t displayInterval_ps) {
  const int64_t latest = sample_ps - visibleScan_ps();
  // Before the first refresh is whole there is nothing to line up with.
  if (latest < 0) return latest;
  const int64_t free = refreshStart_ps(refreshAt(latest));
  if (displayInterval_ps > 0 && displayInterval_ps <= kFastDisplayInterval_ps) return free;
  if (step_ps <= 0 || step_ps >= refreshPeriod_ps()) return latest;
  return free + (latest - free) / step_ps * step_ps;
}

void rowTimesFrom(int64_t start_ps, int64_t rowTime[vga::kHeight]) {
  // A refresh's clocks times 10^12 fit in 64 bits.
  for (int y = 0; y < vga::kHeight; ++y)
    rowTime[y] = start_ps + int64_t(y) * kLinesPerRow * kClocksPerLine * 1'000'000'000'000 / kDotClock_Hz;
}

void statesShown(const int64_t rowTime[vga::kHeight], const int64_t* stateTime, int count,
                 int16_t shown[vga::kHeight]) {
  for (int y = 0; y < vga::kHeight; ++y) {
    int last = -1;
    // A handful of states a refresh: a plain walk back is enough.
    for (int i = count - 1; i >= 0; --i) {
      if (stateTime[i] <= rowTime[y]) {
        last = i;
        break;
      }
    }
    shown[y] = int16_t(last);
  }
}

}  // namespace beam
