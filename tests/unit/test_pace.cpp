// The stand-in PC's time: what its port accesses and loop passes cost, and
// how the key poll waits for wall time to catch up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "machine/pace.h"
#include "programs/palette.h"
#include "programs/speed.h"
#include "runtime/graphics.h"
#include "machine/scanout.h"
#include "runtime/timing.h"

namespace {

// Emulated time after some work on a fresh machine.
int64_t emulatedAfter(uint64_t portAccesses, int32_t speed) {
  vga::dacPortCounts = {};
  pace::loopPasses = 0;
  vga::dacPortCounts.dataWrites = portAccesses;
  speedValue = speed;
  delayLoop();
  return pace::emulated_ps();
}

TEST(Pace, ThePortAccessesAndDelayPassesOfTheModelPc) {
  struct Case {
    uint64_t ports;
    int32_t speed;
    int64_t expected_ps;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 0, 500'000},                           // one DAC port access: 0.5 us
      {2040, 0, 1'020'000'000},                  // one rotation step: 1.02 ms
      {0, 1, 10'588},                            // one delay pass: 9 cycles at 850 MHz
      {2040, 300000, 1'020'000'000 + 3'176'400'000},  // WHIRL1B's suggestion: 4.2 ms a step
      {0, -5, 0},                                // no pass, no time
      {0, 1000000, 10'588'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ports << " accesses, speed " << c.speed);
    EXPECT_EQ(emulatedAfter(c.ports, c.speed), c.expected_ps);
  }
}

TEST(Pace, EveryDacPortAccessCounts) {
  enterGraphicsHeadless();
  vga::dacPortCounts = {};
  pace::loopPasses = 0;
  buildColourTable();
  uploadPalette();
  rotatePalette();
  vga::inPort(vga::kPortDacReadIndex);
  vga::inPort(vga::kPortDacWriteIndex);
  // Upload 1,020, rotation 2,040, two register reads.
  EXPECT_EQ(pace::portAccesses(), 1020u + 2040u + 2u);
}

// A clock the test moves by hand, counting how often it is read.
struct FakeClock {
  int64_t now = 1'000'000'000;
  int reads = 0;
  int64_t operator()() {
    ++reads;
    return now;
  }
};

TEST(Pacer, WaitsUntilWallTimeCatchesUpWithEmulatedTime) {
  struct Case {
    double factor;
    int64_t wait_ns;  // after one rotation step's emulated time
  };
  for (const Case& c : {Case{1, 1'020'000}, Case{2, 510'000}, Case{0.5, 2'040'000}}) {
    SCOPED_TRACE(c.factor);
    FakeClock clock;
    pace::Pacer pacer(c.factor);
    EXPECT_EQ(pacer.waitUntil(0, std::ref(clock)), 0) << "the first pass starts the clock";
    const int64_t start = clock.now;
    clock.now += 100;  // the step itself took 100 ns of wall time
    EXPECT_EQ(pacer.waitUntil(1'020'000'000, std::ref(clock)), start + c.wait_ns);
    // After the wait, the next pass is due one more step later.
    clock.now = start + c.wait_ns;
    EXPECT_EQ(pacer.waitUntil(2'040'000'000, std::ref(clock)), start + 2 * c.wait_ns);
  }
}

TEST(Pacer, AHostThatFallsBehindGoesOnWithoutABurstOrAClockReadAPass) {
  FakeClock clock;
  pace::Pacer pacer(1'000'000);  // steps due every 1 ns: no host keeps up
  pacer.waitUntil(0, std::ref(clock));
  int64_t emulated = 0;
  int waits = 0;
  clock.reads = 0;
  for (int pass = 0; pass < 100000; ++pass) {
    clock.now += 500;  // each pass really takes 500 ns
    emulated += 1'020'000'000;
    if (pacer.waitUntil(emulated, std::ref(clock))) ++waits;
  }
  EXPECT_EQ(waits, 0);
  EXPECT_LT(clock.reads, 100000 / pace::Pacer::kUnreadPasses + 100) << "the clock is read only now and then when behind";

  // A stall of a second: afterwards the passes are not run off at once to
  // catch up, the pace starts again from close behind.
  pace::Pacer paced(1);
  FakeClock wall;
  paced.waitUntil(0, std::ref(wall));
  wall.now += 1'000'000'000;
  EXPECT_EQ(paced.waitUntil(1'020'000'000, std::ref(wall)), 0);
  int catchUp = 0;
  for (int64_t step = 2; paced.waitUntil(step * 1'020'000'000, std::ref(wall)) == 0; ++step) ++catchUp;
  EXPECT_LE(catchUp, int(pace::Pacer::kMaxLag_ns / 1'020'000) + 1);
}

TEST(Pacer, AHoldOfTheMachineStopsThePaceClockToo) {
  FakeClock clock;
  pace::Pacer pacer(1);
  pacer.waitUntil(0, std::ref(clock));
  const int64_t start = clock.now;
  // Held for a second after the first step: the second step is due a step
  // after the hold, not at once in a burst.
  clock.now += 1'000'000'000;
  pacer.skip(1'000'000'000);
  EXPECT_EQ(pacer.waitUntil(1'020'000'000, std::ref(clock)), start + 1'000'000'000 + 1'020'000);
}

TEST(Pacer, AnyPositiveFactorKeepsAPaceHoweverTiny) {
  // WHIRL1's rotation step, and WHIRL1B's step with its largest delay.
  const int64_t steps_ps[] = {1'020'000'000, 1'020'000'000 + 2147483647LL * pace::kLoopPass_ps};
  for (double factor : {1e-6, 1e-9, 1e-13, 1e-300, 4.9e-324}) {
    for (int64_t step : steps_ps) {
      SCOPED_TRACE(testing::Message() << "factor " << factor << ", step " << step << " ps");
      FakeClock clock;
      pace::Pacer pacer(factor);
      pacer.waitUntil(0, std::ref(clock));
      int64_t last = clock.now;
      for (int pass = 1; pass <= 10; ++pass) {
        clock.now += 1000;
        const int64_t until = pacer.waitUntil(pass * step, std::ref(clock));
        ASSERT_GT(until, clock.now) << "pass " << pass << " ran unpaced";
        EXPECT_GE(until, last) << "a deadline came earlier than the one before";
        last = until;
      }
    }
  }
}

}  // namespace

// The key poll's pace in batches against one that waits for every pass: a
// key comes at a known wall time, and the pass that sees it (the first due
// at or after it) must be the same, while the batched loop wakes far less.
struct PollRun {
  int passesBeforeTheKey;
  int waits;
  int64_t keySeenAt;  // the wall time the key was seen
};

// A display's reads of the states, every `interval_ns` from `first_ns` after
// the start (none when the interval is 0): the batches end before them.
struct Reads {
  int64_t first_ns = 0, interval_ns = 0;
};

PollRun runUntilKey(int64_t batch_ns, int64_t keyArrival, int64_t step_ps, double factor = 1,
                    int64_t passWork_ns = 20'000, Reads reads = {}) {
  FakeClock clock;
  const int64_t start = clock.now;
  const int64_t arrival = start + keyArrival;
  pace::Pacer pacer(factor);
  PollRun run{0, 0, 0};
  auto keyWaiting = [&] { return clock.now >= arrival; };
  // The wait ends at its deadline, or when the key comes before it.
  auto waitUntil = [&](int64_t deadline) {
    ++run.waits;
    clock.now = std::max(clock.now, std::min(deadline, arrival > clock.now ? arrival : deadline));
  };
  auto batchEnd = [&](int64_t due) {
    if (reads.interval_ns == 0) return due + batch_ns;
    return pace::batchEndBefore(due, start + reads.first_ns, reads.interval_ns, kBatchBeforeRead_ns);
  };
  for (int pass = 0;; ++pass) {
    clock.now += passWork_ns;  // the pass's own work
    const int64_t due =
        pacer.keep(int64_t(pass) * step_ps, std::ref(clock), waitUntil, keyWaiting, batch_ns, batchEnd);
    // Seen, or never (given up 10 s after it came).
    if ((keyWaiting() && arrival <= due) || clock.now > arrival + 10'000'000'000) {
      run.passesBeforeTheKey = pass;
      run.keySeenAt = clock.now;
      return run;
    }
  }
}

// However large the factor, up to the largest double, a key is seen within a
// millisecond or so of its arrival once the pace has run a while, as with no
// pace: the due times of a pace no host keeps stop holding keys back.
TEST(Pacer, AFactorNoHostKeepsUpWithSeesAKeyAsSoonAsNoPace) {
  // 7500: the host a tenth too slow for the pace, its passes falling behind slowly.
  for (double factor : {7500.0, 1e4, 3e5, 1e6, 1e7, 1e13, 1e100, std::numeric_limits<double>::max()}) {
    for (int64_t batch : {kBatch_ns, kUnwatchedBatch_ns}) {
      SCOPED_TRACE(testing::Message() << "factor " << factor << ", batches of " << batch << " ns");
      // WHIRL1's step, its passes 150 ns of work each, the key 300 ms in.
      PollRun run = runUntilKey(batch, 300'000'000, 1'020'000'000, factor, 150);
      EXPECT_LE(run.keySeenAt - (1'000'000'000 + 300'000'000), 1'000'000) << "seen within 1 ms of its arrival";
      EXPECT_EQ(run.waits, 0) << "a pace no host keeps never waits";
    }
  }
}

// WHIRL1B at its largest speed: each step's delay loop is 22.7 s of the
// model PC's time and takes the host 0.4 s. However large the factor, a key
// ends the run by the end of the step it came in, as with no pace.
TEST(Pacer, LongStepsSeeAKeyByTheEndOfTheStepItCameIn) {
  const int64_t kStep_ps = int64_t(INT32_MAX) * pace::kLoopPass_ps;
  const int64_t kPassWork_ns = 400'000'000;
  for (double factor : {100.0, 1e4, 1e6, 1e12, 1e308, std::numeric_limits<double>::max()}) {
    for (int64_t arrival : {int64_t(2'500'000'000), int64_t(9'100'000'000)}) {
      SCOPED_TRACE(testing::Message() << "factor " << factor << ", key at " << arrival << " ns");
      PollRun run = runUntilKey(kBatch_ns, arrival, kStep_ps, factor, kPassWork_ns);
      EXPECT_LE(run.keySeenAt - (1'000'000'000 + arrival), kPassWork_ns) << "seen by the end of its step";
    }
  }
}

TEST(Pacer, BatchedPassesSeeAKeyAtTheSamePassAsOneWaitAPass) {
  const int64_t kStep = 1'020'000'000;  // WHIRL1's step, 1.02 ms
  const int64_t kWhirl1bStep = 4'196'400'000;  // WHIRL1B's at 300000
  struct Case {
    int64_t step_ps, arrival_ns;
  };
  const Case cases[] = {
      {kStep, 5'000'000},      {kStep, 5'100'000},   {kStep, 1'040'000},  {kStep, 1'040'001},
      {kStep, 250'000'000},    {kStep, 333'333'333}, {kWhirl1bStep, 41'964'000},
      {kWhirl1bStep, 100'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step_ps << " ps, key at " << c.arrival_ns << " ns");
    PollRun eachPass = runUntilKey(0, c.arrival_ns, c.step_ps);
    // The first pass due at or after the key, counting from the first pass's
    // due time (after its 20 us of work).
    const int expected = int(((c.arrival_ns - 20'000) * 1000 + c.step_ps - 1) / c.step_ps);
    EXPECT_EQ(eachPass.passesBeforeTheKey, expected);
    for (int64_t batch : {kBatch_ns, kUnwatchedBatch_ns}) {
      SCOPED_TRACE(testing::Message() << "batches of " << batch << " ns");
      PollRun batched = runUntilKey(batch, c.arrival_ns, c.step_ps);
      EXPECT_EQ(batched.passesBeforeTheKey, expected);
      EXPECT_LE(batched.keySeenAt - (1'000'000'000 + c.arrival_ns), 1'000'000) << "seen within 1 ms of its arrival";
      if (c.arrival_ns > 100'000'000) {
        EXPECT_LT(batched.waits * 5, eachPass.waits) << "batches wake far less";
      }
    }
    // Batches that end before a display's reads: a window's 60 Hz, weston's
    // 19 ms frames, the terminal's 30 a second.
    for (Reads reads : {Reads{3'000'000, 16'666'667}, Reads{15'000'000, 19'000'000}, Reads{0, 33'333'334}}) {
      SCOPED_TRACE(testing::Message() << "reads every " << reads.interval_ns << " ns");
      PollRun batched = runUntilKey(reads.interval_ns, c.arrival_ns, c.step_ps, 1, 20'000, reads);
      EXPECT_EQ(batched.passesBeforeTheKey, expected);
      EXPECT_LE(batched.keySeenAt - (1'000'000'000 + c.arrival_ns), 1'000'000) << "seen within 1 ms of its arrival";
      EXPECT_LE(batched.waits, c.arrival_ns / reads.interval_ns + 2) << "one wake-up a read at most";
    }
  }
}

// Batches that end before a display's reads publish every state a read shows
// (those due a scan-out latency before it) well ahead of the read, at any
// phase of the reads and any step, and wake once a read. A state is published
// as the pass due at its time begins, so that pass's run bounds it.
TEST(Pacer, BatchesBeforeReadsPublishWhatEachReadShowsAheadOfIt) {
  const int64_t kWork_ns = 20'000;
  for (int64_t interval : {int64_t(16'666'667), int64_t(19'000'000), int64_t(33'333'334)}) {
    for (int64_t phase : {int64_t(0), int64_t(4'100'000), int64_t(11'000'000), interval - 1}) {
      for (int64_t step_ps : {int64_t(1'020'000'000), int64_t(4'196'400'000), int64_t(40'000'000'000)}) {
        SCOPED_TRACE(testing::Message() << "reads every " << interval << " ns from " << phase << ", step " << step_ps);
        FakeClock clock;
        const int64_t first = clock.now + phase;
        pace::Pacer pacer(1);
        int waits = 0;
        auto waitUntil = [&](int64_t deadline) {
          ++waits;
          clock.now = std::max(clock.now, deadline);
        };
        auto batchEnd = [&](int64_t due) { return pace::batchEndBefore(due, first, interval, kBatchBeforeRead_ns); };
        for (int pass = 0; clock.now < first + 2'000'000'000; ++pass) {
          const int64_t due = pacer.keep(int64_t(pass) * step_ps, std::ref(clock), waitUntil, [] { return false; },
                                         interval, batchEnd);
          ASSERT_GE(clock.now, due) << "a pass ran before its due time";
          // The first read that shows this pass's state, at or after its due
          // time plus the latency.
          const int64_t shownFrom = due + kScanoutLatency_ns;
          const int64_t read =
              shownFrom <= first ? first : first + (shownFrom - first + interval - 1) / interval * interval;
          // The batch's passes take a little work after it begins.
          ASSERT_GE(read - clock.now, kBatchBeforeRead_ns - 1'000'000)
              << "pass " << pass << " ran " << (read - clock.now) << " ns before the read that shows it";
          clock.now += kWork_ns;
        }
        EXPECT_LE(waits, (phase + 2'000'000'000) / interval + 2) << "one wake-up a read at most";
      }
    }
  }
}
