#include "machine/beam.h"

namespace beam {

// In 128-bit arithmetic: a day's picoseconds times the clock rate is past
// 64 bits.
int64_t clocksToPs(int64_t clocks) {
  return int64_t(__int128(clocks) * 1'000'000'000'000 / kDotClock_Hz);
}

int64_t clockAt(int64_t ps) {
  int64_t c = int64_t(__int128(ps) * kDotClock_Hz / 1'000'000'000'000);
  // clocksToPs rounds down, so the quotient can be one off either way.
  while (clocksToPs(c + 1) <= ps) ++c;
  while (clocksToPs(c) > ps) --c;
  return c;
}

void lastRowStarts(int64_t now_ps, int64_t rowTime[vga::kHeight]) {
  const int64_t refresh = refreshAt(now_ps);
  for (int y = 0; y < vga::kHeight; ++y) {
    int64_t t = rowStart_ps(refresh, y);
    rowTime[y] = t <= now_ps ? t : rowStart_ps(refresh - 1, y);
  }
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
