#include "machine/scanout.h"

#include <cstring>
#include <memory>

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
