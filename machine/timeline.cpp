#include "machine/timeline.h"

#include <cstring>

#include "machine/beam.h"

namespace timeline {

namespace {

// The slots are sequence locks: relaxed words between a release fence and a
// release store, or an acquire load and an acquire fence. ThreadSanitizer
// models no fences, so under it every access of a slot is sequentially
// consistent instead, which orders them the same without a fence.
#if defined(__SANITIZE_THREAD__)
#define WHIRL_NO_FENCES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WHIRL_NO_FENCES 1
#endif
#endif
#ifdef WHIRL_NO_FENCES
constexpr std::memory_order kWord = std::memory_order_seq_cst;
inline void fence(std::memory_order) {}
#else
constexpr std::memory_order kWord = std::memory_order_relaxed;
inline void fence(std::memory_order order) { std::atomic_thread_fence(order); }
#endif

constexpr int kDacWords = 256 * 3 / 8;
constexpr int kScreenWords = vga::kScreenBytes / 8;

// With no pace kept, a present shows a refresh begun before its newest
// state: a run of two refreshes holds every state it shows.
static_assert(kUnpacedRun_ps >= 2 * beam::kRefreshFloor_ps, "an unpaced run covers two refreshes");

// A slot's version is 2 s + 1 while state s is written into it and 2 s + 2
// once it is whole.
struct Slot {
  std::atomic<uint64_t> version{0};
  std::atomic<int64_t> emulated_ps{0}, due_ns{0};
  std::atomic<uint64_t> rgb[kDacWords];
};

struct Screen {
  std::atomic<uint64_t> version{0};  // odd while written; generation = version / 2
  std::atomic<uint64_t> words[kScreenWords];
};

struct Timeline {
  Slot slots[kRing];
  std::atomic<uint64_t> published{0};
  std::atomic<bool> watched{false};
  std::atomic<double> pace{0};
  std::atomic<bool> wanted{true};
  std::atomic<int64_t> nextPresent_ns{0}, presentInterval_ns{0};
  Screen screen;
  // The machine's thread only.
  uint64_t next = 0;
  // No real count matches this, so the first watched publish does not skip the DAC as unchanged.
  uint64_t dataWritesSeen = ~uint64_t(0);
  int64_t runEnd_ps = INT64_MIN;  // the unpaced run being published ends here
};
Timeline line;

void storeWords(std::atomic<uint64_t>* words, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    uint64_t w;
    std::memcpy(&w, bytes + 8 * i, 8);
    words[i].store(w, kWord);
  }
}

void loadWords(const std::atomic<uint64_t>* words, uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    uint64_t w = words[i].load(kWord);
    std::memcpy(bytes + 8 * i, &w, 8);
  }
}

void publishScreen() {
  Screen& s = line.screen;
  const uint64_t v = s.version.load(std::memory_order_relaxed);
  s.version.store(v + 1, kWord);
  fence(std::memory_order_release);
  storeWords(s.words, vga::screenMemory, kScreenWords);
  s.version.store(v + 2, std::memory_order_release);
}

}  // namespace

void publish(int64_t emulated_ps, int64_t due_ns) {
  // Nobody to show them to (headless): nothing is kept.
  if (!line.watched.load(std::memory_order_relaxed)) return;
  if (vga::screenChanged) {
    vga::screenChanged = false;
    publishScreen();
  }
  if (vga::dacPortCounts.dataWrites == line.dataWritesSeen) return;
  if (due_ns == kNoWallTime && emulated_ps > line.runEnd_ps) {
    if (!line.wanted.load(std::memory_order_relaxed)) return;
    line.wanted.store(false, std::memory_order_relaxed);
    line.runEnd_ps = emulated_ps + kUnpacedRun_ps;
  }
  line.dataWritesSeen = vga::dacPortCounts.dataWrites;
  const uint64_t s = line.next++;
  Slot& slot = line.slots[s % kRing];
  slot.version.store(2 * s + 1, kWord);
  fence(std::memory_order_release);
  slot.emulated_ps.store(emulated_ps, kWord);
  slot.due_ns.store(due_ns, kWord);
  storeWords(slot.rgb, &vga::dacRgb[0][0], kDacWords);
  slot.version.store(2 * s + 2, std::memory_order_release);
  line.published.store(s + 1, std::memory_order_release);
}

void setWatched(bool watched) { line.watched.store(watched, std::memory_order_relaxed); }
bool watched() { return line.watched.load(std::memory_order_relaxed); }
void wanted() { line.wanted.store(true, std::memory_order_relaxed); }

// Two words, each read whole: a reader that meets one of a new pair with one
// of the last is off by a change of the interval's estimate at most.
void setPresentTimes(PresentTimes times) {
  line.nextPresent_ns.store(times.next_ns, std::memory_order_relaxed);
  line.presentInterval_ns.store(times.interval_ns, std::memory_order_relaxed);
}
PresentTimes presentTimes() {
  return {line.nextPresent_ns.load(std::memory_order_relaxed), line.presentInterval_ns.load(std::memory_order_relaxed)};
}

void setPace(double emulatedPsPerWallNs) { line.pace.store(emulatedPsPerWallNs, std::memory_order_relaxed); }
double pace() { return line.pace.load(std::memory_order_relaxed); }

uint64_t published() { return line.published.load(std::memory_order_acquire); }

bool read(uint64_t sequence, DacState& out, bool withColours) {
  const Slot& slot = line.slots[sequence % kRing];
  const uint64_t whole = 2 * sequence + 2;
  if (slot.version.load(std::memory_order_acquire) != whole) return false;
  out.sequence = sequence;
  out.emulated_ps = slot.emulated_ps.load(kWord);
  out.due_ns = slot.due_ns.load(kWord);
  if (withColours) loadWords(slot.rgb, &out.rgb[0][0], kDacWords);
  fence(std::memory_order_acquire);
  return slot.version.load(kWord) == whole;
}

uint64_t screenGeneration() { return (line.screen.version.load(std::memory_order_acquire) + 1) / 2; }

bool readScreen(uint8_t out[vga::kScreenBytes], uint64_t& generation) {
  const Screen& s = line.screen;
  const uint64_t v = s.version.load(std::memory_order_acquire);
  if ((v & 1) || v / 2 <= generation) return false;
  loadWords(s.words, out, kScreenWords);
  fence(std::memory_order_acquire);
  if (s.version.load(kWord) != v) return false;
  generation = v / 2;
  return true;
}

void reset() {
  line.next = 0;
  line.dataWritesSeen = ~uint64_t(0);
  line.runEnd_ps = INT64_MIN;
  line.wanted.store(true, std::memory_order_relaxed);
  setPresentTimes({0, 0});
  line.published.store(0, std::memory_order_release);
  for (Slot& slot : line.slots) slot.version.store(0, std::memory_order_relaxed);
}

}  // namespace timeline
