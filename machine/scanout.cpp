#include "machine/scanout.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "machine/beam.h"
#include "machine/pace.h"

void buildColourLookup(const uint8_t dac[256][3], uint32_t lookup[256], PixelOrder order) {
  uint8_t wide[256][3];
  widenDac(dac, wide);
  for (int i = 0; i < 256; ++i) {
    uint32_t r = wide[i][0], g = wide[i][1], b = wide[i][2];
    if (order == PixelOrder::Xrgb) {
      lookup[i] = r << 16 | g << 8 | b;
    } else {
      uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), 0xFF};
      std::memcpy(&lookup[i], bytes, sizeof bytes);
    }
  }
}

// A plain table walk: the compiler's vectorised form of this loop beat every
// hand-unrolled and gather variant measured here.
void convertPixels(const uint8_t* pixels, const uint32_t lookup[256], uint32_t* out) {
  for (int i = 0; i < vga::kScreenBytes; ++i) out[i] = lookup[pixels[i]];
}

namespace {

// A table walk costs a load a pixel, but the rings hold only some 800
// distinct groups of four neighbouring pixels, and screen memory stays the
// same from frame to frame while only the DAC changes. So the screen is
// indexed by its distinct groups once, whenever it has changed, and each
// frame converts the groups and copies 16 bytes a group.
constexpr int kGroups = vga::kScreenBytes / 4;
// More distinct groups than this, and the plain walk is the faster.
constexpr int kMaxDistinct = 4096;

struct GroupCache {
  bool valid = false;
  uint8_t snapshot[vga::kScreenBytes];  // the screen the index was built from
  int distinct = 0;
  uint32_t groups[kGroups];             // each distinct group's four colour indices
  uint16_t groupOf[kGroups];            // the distinct group at each place
  int32_t slots[1 << 15];               // hash of the groups, while indexing
  alignas(16) uint32_t colours[kMaxDistinct][4];
};

void indexGroups(GroupCache& cache, const uint8_t* screen) {
  std::memcpy(cache.snapshot, screen, sizeof cache.snapshot);
  std::memset(cache.slots, -1, sizeof cache.slots);
  constexpr uint32_t kMask = (1u << 15) - 1;
  cache.distinct = 0;
  for (int q = 0; q < kGroups; ++q) {
    uint32_t key;
    std::memcpy(&key, cache.snapshot + 4 * q, 4);
    uint32_t h = (key * 2654435761u) >> 17;
    while (cache.slots[h] >= 0 && cache.groups[cache.slots[h]] != key) h = (h + 1) & kMask;
    if (cache.slots[h] < 0) {
      cache.slots[h] = cache.distinct;
      cache.groups[cache.distinct++] = key;
    }
    cache.groupOf[q] = uint16_t(cache.slots[h]);
  }
  cache.valid = true;
}

// One cache a thread: the display thread's, and a test's or benchmark's own.
GroupCache& threadCache() {
  thread_local std::unique_ptr<GroupCache> cache;
  if (!cache) cache = std::make_unique<GroupCache>();
  return *cache;
}

}  // namespace

void convertScreen(uint32_t* out, PixelOrder order) {
  uint32_t lookup[256];
  buildColourLookup(vga::dacRgb, lookup, order);
  GroupCache& cache = threadCache();
  // Screen memory as it is now: while it is being drawn it differs from
  // frame to frame, and then it is indexed afresh each time.
  if (!cache.valid || std::memcmp(cache.snapshot, vga::screenMemory, sizeof cache.snapshot) != 0)
    indexGroups(cache, vga::screenMemory);
  if (cache.distinct > kMaxDistinct) {
    convertPixels(cache.snapshot, lookup, out);
    return;
  }
  for (int j = 0; j < cache.distinct; ++j) {
    uint8_t bytes[4];
    std::memcpy(bytes, &cache.groups[j], 4);
    for (int i = 0; i < 4; ++i) cache.colours[j][i] = lookup[bytes[i]];
  }
#pragma GCC unroll 8
  for (int q = 0; q < kGroups; ++q) std::memcpy(out + 4 * q, cache.colours[cache.groupOf[q]], 16);
}

namespace {

// The mean interval between the last states up to `newest`: the program's
// step, where its steps are regular; 0 with fewer than two states.
int64_t stepInterval(uint64_t newest) {
  const uint64_t back = std::min<uint64_t>(newest, 16);
  timeline::DacState first, oldest;
  if (back == 0 || !timeline::read(newest, first, false) || !timeline::read(newest - back, oldest, false)) return 0;
  return (first.emulated_ps - oldest.emulated_ps) / int64_t(back);
}

// How far past the newest state due the picture runs on at the pace: a
// visible scan and a refresh, so that a refresh after it shows it whole.
constexpr int64_t kRunOn_ps = 30'000'000'000;
static_assert(kRunOn_ps >= beam::kVisibleScanFloor_ps + beam::kRefreshFloor_ps, "the run-on covers a scan and a refresh");

// A frame shows no state older than it must: less than one refresh and one
// 60 Hz frame.
static_assert(kScanoutLatency_ns * 1000 < beam::kRefreshFloor_ps + 16'666'667'000, "the latency is under a refresh and a frame");
// At the period pace and the programs' fastest step, the ring holds the
// states of the latency and two refreshes many times over, so that a compose
// never finds the states it shows overwritten.
static_assert(timeline::kRing * pace::kRotationStep_ps > 4 * (kScanoutLatency_ns * 1000 + 2 * beam::kRefreshFloor_ps),
              "the ring holds a frame's states at the fastest step");

}  // namespace

bool ScanoutReader::compose(ScanoutMode mode, int64_t showAt_ns, uint32_t* out, PixelOrder order,
                            ScanoutShown* shown) {
  // A read that a fast machine overtook is tried again with newer states.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (tryCompose(mode, showAt_ns, out, order, shown)) {
      timeline::wanted();
      return true;
    }
  }
  return false;
}

bool ScanoutReader::tryCompose(ScanoutMode mode, int64_t showAt_ns, uint32_t* out, PixelOrder order,
                               ScanoutShown* shown) {
  const uint64_t published = timeline::published();
  if (published == 0) return false;
  timeline::readScreen(screen_, screenGeneration_);
  auto within = [&](uint64_t q) { return published - q < uint64_t(timeline::kRing); };

  // The emulated time to show: the wall time mapped through the due times of
  // the two states around it, or on at the pace from the newest one due by
  // then (a long step shows once it is due, before the next is published);
  // the newest when unpaced.
  uint64_t last = published - 1;
  timeline::DacState s, later{};
  if (!timeline::read(last, s, false)) return false;
  int64_t at = s.emulated_ps;
  const double pace = timeline::pace();
  if (s.due_ns != timeline::kNoWallTime) {
    const int64_t target = showAt_ns;
    while (s.due_ns > target && last > 0 && within(last - 1)) {
      later = s;
      if (!timeline::read(--last, s, false)) return false;
    }
    at = s.emulated_ps;
    if (s.due_ns <= target) {
      if (last + 1 < published) {
        if (later.due_ns > s.due_ns) {
          const double part = double(target - s.due_ns) / double(later.due_ns - s.due_ns);
          at += int64_t(std::min(part, 1.0) * double(later.emulated_ps - s.emulated_ps));
          at = std::min(at, later.emulated_ps - 1);
        }
      } else if (pace > 0) {
        // Far enough for a whole refresh after it; no further, so that a
        // machine held still (the Pause key) does not run the picture ahead.
        const double ahead = std::min(double(target - s.due_ns) * pace, double(kRunOn_ps));
        at += int64_t(ahead);
      }
    }
  }

  // Never back in time: after the Pause key the due times jump on, and the
  // mapping above would land before the picture already shown. The states
  // due by now show from there on.
  at = std::max(at, lastAt_);
  lastAt_ = at;

  int64_t rowTime[vga::kHeight];
  if (mode == ScanoutMode::Raster) {
    beam::rowTimesFrom(beam::lockedRefreshStart_ps(at, stepInterval(last),
                                                   int64_t(double(displayInterval_ns_) * (pace > 0 ? pace : 0))),
                       rowTime);
  } else {
    std::fill(rowTime, rowTime + vga::kHeight, at);
  }
  // Rows are scanned top to bottom. The newest state shown is the newest at
  // the last row's time: a whole refresh ends before the sample.
  const int64_t earliest = rowTime[0];
  const int64_t latestRow = rowTime[vga::kHeight - 1];
  for (; last > 0 && within(last - 1); --last) {
    if (!timeline::read(last, s, false)) return false;
    if (s.emulated_ps <= latestRow) break;
  }

  // The states the rows need, newest first: back to the one that stood at
  // the earliest row's time. Colours are read only for states not seen yet.
  int count = 0;
  for (uint64_t q = last;; --q) {
    const int slot = int(q % kMaxStates);
    const bool needLookup = lookupOf_[slot] != q + 1;
    timeline::DacState& state = states_[count];
    // The newest one's colours always: shownDac() gives them.
    if (!timeline::read(q, state, needLookup || count == 0)) return false;
    if (needLookup) {
      buildColourLookup(state.rgb, lookups_[slot], order);
      lookupOf_[slot] = q + 1;
    }
    ++count;
    if (state.emulated_ps <= earliest || q == 0 || !within(q - 1) || count == kMaxStates) break;
  }
  int64_t times[kMaxStates];
  for (int i = 0; i < count; ++i) times[i] = states_[count - 1 - i].emulated_ps;
  int16_t rowState[vga::kHeight];
  beam::statesShown(rowTime, times, count, rowState);
  for (int y = 0; y < vga::kHeight; ++y) {
    // A row from before every state kept shows the oldest kept.
    const uint64_t q = states_[count - 1 - std::max<int>(rowState[y], 0)].sequence;
    if (shown) shown->rowSequence[y] = q;
    const uint32_t* lookup = lookups_[q % kMaxStates];
    rowColours_[y] = lookup;
    if (!out) continue;
    const uint8_t* from = screen_ + y * vga::kWidth;
    uint32_t* to = out + y * vga::kWidth;
    for (int x = 0; x < vga::kWidth; ++x) to[x] = lookup[from[x]];
  }
  if (shown) {
    shown->sequence = last;
    shown->emulated_ps = at;
  }
  // Rows are scanned top to bottom: the top row shows the oldest state.
  settledAt_ = states_[count - 1 - std::max<int>(rowState[0], 0)].sequence + 1 == published ? published : 0;
  return true;
}

bool ScanoutReader::unchanged() const {
  // A screen written since, or being written, is a newer generation.
  return settledAt_ != 0 && timeline::published() == settledAt_ && timeline::screenGeneration() == screenGeneration_;
}
