// The stand-in PC's time. On the PC the programs were made for, every DAC
// port access and every pass of a counted loop took real time, and that is
// all a pass of their main loop took. This keeps that time, emulated, from
// the port counters and the loop passes counted, and says when wall time
// must have caught up with it. The model's figures and their sources are in
// docs/FIDELITY.md.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "machine/vga.h"

namespace pace {

// A Pentium III at 850 MHz with a PCI VGA.
// One access to 3C7h, 3C8h or 3C9h: about 15 PCI clocks at 33 MHz.
constexpr int64_t kPortAccess_ps = 500'000;
// One pass of a compiled 32-bit counting loop of 16-bit code: 9 cycles.
constexpr int64_t kLoopPass_ps = 10'588;

// The programs' step, a palette rotation: 255 entries read back and written
// again, four port accesses each (1.02 ms).
constexpr int64_t kRotationStep_ps = 255 * 2 * 4 * kPortAccess_ps;

// Passes of counted loops run so far (the delay loop's).
extern uint64_t loopPasses;

inline uint64_t portAccesses() {
  const vga::DacPortCounts& c = vga::dacPortCounts;
  return c.writeIndex + c.readIndex + c.dataWrites + c.dataReads + c.registerReads;
}

// What the machine has done so far took this long on the model PC.
inline int64_t emulated_ps() {
  return int64_t(portAccesses()) * kPortAccess_ps + int64_t(loopPasses) * kLoopPass_ps;
}

// The wall time the pace is kept against, and the deadlines handed to the
// host's waits are in: nanoseconds of std::chrono::steady_clock.
inline int64_t wallNow_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Keeps a run of passes at the model's pace times `factor` (2 is twice as
// fast). Wall time is in nanoseconds of a monotonic clock.
class Pacer {
 public:
  // A pass that falls this far behind (a slow host) is let go: the pace
  // starts afresh from half as far behind instead of catching up in a burst.
  static constexpr int64_t kMaxLag_ns = 20'000'000;
  // Passes on time or behind as last seen read no clock, but one in this
  // many does: a pace this host cannot keep (a factor so large that its
  // steps round to nothing, say) is found out, and let go, however slowly
  // its due times move.
  static constexpr int kUnreadPasses = 64;
  // Nor do passes go unread past this much of the model PC's time: the host
  // runs its work at least ten times as fast, so a key waits a few
  // milliseconds for the clock at most, however long a pass's loops are
  // (WHIRL1B's largest speed is 22.7 s a step).
  static constexpr int64_t kUnreadEmulated_ps = 100'000'000'000;
  // Passes behind by more than this, and gaining nothing, lag: the pace is
  // more than this host keeps.
  static constexpr int64_t kLagging_ns = 1'000'000;

  explicit Pacer(double factor) : ns_per_ps_(1.0 / (1000.0 * factor)) {}

  // The pass now starting, with `emulated` picoseconds of emulated time done:
  // the wall time it is due at, and whether that is still to come. `now()`
  // is called only when the answer needs it, at most once. Passes up to
  // `batch_ns` behind are a batch's own (keep, below) and not lag.
  //
  // `keysBy`: a key that came by then is this pass's to see. That is the due
  // time, so that a key ends the pass it would with a wait for every pass,
  // while the passes keep the pace or catch up with it (a batch's do). Once
  // they fall behind and stop gaining (the pace is more than this host
  // keeps), a pass sees the keys that came by the clock's last reading, as a
  // loop with no pace would, instead of waiting for due times that may never
  // catch up.
  struct Pass {
    int64_t due;
    bool early;
    int64_t keysBy;
  };
  template <class Now>
  Pass pass(int64_t emulated, Now&& now, int64_t batch_ns = 0) {
    if (!started_) {
      started_ = true;
      baseWall_ = known_ = now();
      baseEmulated_ = readEmulated_ = emulated;
      return {baseWall_, false, baseWall_};
    }
    const int64_t due = dueAfter(emulated - baseEmulated_);
    // On time or behind, as last seen: no clock needed, but now and then.
    if (due <= known_ && ++unreadPasses_ < kUnreadPasses && emulated - readEmulated_ < kUnreadEmulated_ps)
      return {due, false, lagging_ ? known_ : due};
    unreadPasses_ = 0;
    readEmulated_ = emulated;
    const int64_t t = now();
    if (due > t) {
      // A saturated deadline is never reached: it is not known to pass.
      if (due != std::numeric_limits<int64_t>::max()) known_ = due;
      lagging_ = false;
      lastLag_ = std::numeric_limits<int64_t>::max();  // the next reading behind is a batch's start
      return {due, true, due};
    }
    known_ = t;
    int64_t lag = t - due;
    if (lag > kMaxLag_ns + batch_ns) {
      const int64_t letGo = lag - batch_ns - kMaxLag_ns / 2;
      baseWall_ += letGo;
      lag -= letGo;
      lastLag_ = lag;
      lagging_ = true;
      return {due + letGo, false, t};
    }
    // Behind by more than a moment, and no nearer than at the last reading.
    lagging_ = lag > kLagging_ns && lag >= lastLag_;
    lastLag_ = lag;
    return {due, false, lagging_ ? t : due};
  }

  // For the pass now starting: the wall time to wait until, or 0 to go on at
  // once.
  template <class Now>
  int64_t waitUntil(int64_t emulated, Now&& now) {
    const Pass p = pass(emulated, now);
    return p.early ? p.due : 0;
  }

  // A key poll's part of the pace, for the pass with `emulated` done, run in
  // batches: an early pass waits, by `waitUntil(deadline)`, until `batch_ns`
  // past its due time or a key comes, and the passes due by then go on at
  // once. Returns the time a key must have come by for the poll to see it
  // (Pass::keysBy): the due time, so that a key ends the same pass as it
  // would with a wait for every pass, unless the pass lags.
  // `keyWaiting()` says whether a key is in the buffer.
  template <class Now, class Wait, class KeyWaiting>
  int64_t keep(int64_t emulated, Now&& now, Wait&& waitUntil, KeyWaiting&& keyWaiting, int64_t batch_ns) {
    return keep(emulated, now, waitUntil, keyWaiting, batch_ns, [batch_ns](int64_t due) { return due + batch_ns; });
  }
  // The same with batches that end where `batchEnd(due)` says, for an early
  // pass due at `due`: at most `batch_ns` past it.
  template <class Now, class Wait, class KeyWaiting, class BatchEnd>
  int64_t keep(int64_t emulated, Now&& now, Wait&& waitUntil, KeyWaiting&& keyWaiting, int64_t batch_ns,
               BatchEnd&& batchEnd) {
    const Pass p = pass(emulated, now, batch_ns);
    // Early, any key waiting came before the due time, and ends this pass.
    if (p.early && !keyWaiting()) {
      const int64_t latest = std::numeric_limits<int64_t>::max();
      waitUntil(p.due > latest - batch_ns ? latest : std::clamp<int64_t>(batchEnd(p.due), p.due, p.due + batch_ns));
    }
    return p.keysBy;
  }

  // The wall time a pass with `emulated` picoseconds done is due at, as the
  // pace stands; 0 before the first pass.
  int64_t dueOf(int64_t emulated) const { return started_ ? dueAfter(emulated - baseEmulated_) : 0; }

  // The machine stood still for `ns` of wall time (the Pause key's hold):
  // the pace goes on from where it was, with no burst to catch up.
  void skip(int64_t ns) {
    baseWall_ += ns;
    known_ += ns;
  }

 private:
  // The wall time `elapsed` emulated picoseconds after the first pass. A tiny
  // factor makes it later than any clock reaches: it saturates at the
  // latest time there is, a wait for a key alone, instead of wrapping.
  int64_t dueAfter(int64_t elapsed) const {
    if (elapsed <= 0) return baseWall_;
    const double offset = double(elapsed) * ns_per_ps_;  // +inf for a factor near 0
    const int64_t room = std::numeric_limits<int64_t>::max() - baseWall_;
    // double(room) may round up; the margin keeps the sum below the limit.
    if (!(offset < double(room) - 4096.0)) return std::numeric_limits<int64_t>::max();
    return baseWall_ + int64_t(offset);
  }

  double ns_per_ps_;
  bool started_ = false;
  int64_t baseWall_ = 0, baseEmulated_ = 0;  // the first pass: wall and emulated time
  int64_t known_ = 0;                        // a wall time known to have passed
  int unreadPasses_ = 0;                     // passes since the clock was last read
  int64_t readEmulated_ = 0;                 // emulated time at that reading
  int64_t lastLag_ = std::numeric_limits<int64_t>::max();  // how far behind at that reading
  bool lagging_ = false;                     // behind and not gaining, as last read
};

// Where a batch that a pass due at `due_ns` begins ends, for a display
// that reads the states at `next_ns` and every `interval_ns` before and
// after it: `before_ns` ahead of a read, the first such time at or after
// the due time. One batch a read, at most an interval past its first due
// time; a read finds every state due `before_ns` or more before it published.
inline int64_t batchEndBefore(int64_t due_ns, int64_t next_ns, int64_t interval_ns, int64_t before_ns) {
  const int64_t end = next_ns - before_ns;
  if (end >= due_ns) return end - (end - due_ns) / interval_ns * interval_ns;
  return end + (due_ns - end + interval_ns - 1) / interval_ns * interval_ns;
}

}  // namespace pace
