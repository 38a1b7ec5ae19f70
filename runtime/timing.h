// The stand-in PC's pace: WHIRL_PACE, and the wait in the key poll that
// keeps each pass of the main loop as long as it took on the model PC.
#pragma once

#include <cstdint>

#include "machine/pace.h"

// Keeps the pace `factor` from now on (0: none).
void startPace(double factor);

// The program will make a counted loop of `passes` passes after each step
// (none when 0 or less): what the warning of flashing reckons with.
void expectLoopPassesPerStep(int32_t passes);
// The wall seconds one whole colour cycle (255 steps) takes at the pace
// kept; 0 when none is kept.
double colourCycle_s();

// While the Pause key holds the machine: waits, idle, until the key that
// ends the hold, and keeps the pace clock still meanwhile.
void holdWhilePaused();

// Called by the key poll before it looks for a key: the hold above, then
// publishes the DAC to the display at this pass's time, and waits, idle,
// while wall time is behind it. Returns the wall time (steady clock ns) a
// key must have come by for this poll to see it: the pass's due time, or
// the clock's last reading when the pass lags (Pacer::Pass::keysBy); INT64_MAX
// when no pace is kept.
//
// Passes run in batches: a pass that is early waits until a batch past its
// due time (or a key), and the passes due by then run at once. A key is
// still seen by the first pass due at or after its arrival, so the passes
// made, and everything they compute, are those of a loop that waited for
// each; only the display, which shows the published states a little late
// (machine/scanout.h), tells the difference. With no display watching, the
// batches are longer; with a display that says when it reads the states
// next (timeline::presentTimes), each batch ends kBatchBeforeRead_ns before
// a read, one wake-up a frame.
constexpr int64_t kBatch_ns = 10'000'000;
constexpr int64_t kUnwatchedBatch_ns = 50'000'000;
constexpr int64_t kBatchBeforeRead_ns = 8'000'000;
int64_t keepPace();

// The DAC as it stands, published at the emulated time now (the display
// shows it from then on).
void publishDac();

// A counted loop of the program made `passes` passes (none when 0 or less):
// they take the model PC's time, after the DAC writes before them.
inline void chargeLoopPasses(int32_t passes) {
  if (passes > 0) {
    publishDac();
    pace::loopPasses += uint32_t(passes);
  }
}
