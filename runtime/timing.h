// The stand-in PC's pace: WHIRL_PACE, and the wait in the key poll that
// keeps each pass of the main loop as long as it took on the model PC.
#pragma once

#include <cstdint>

#include "machine/pace.h"

// Reads a WHIRL_PACE value: unset, empty or "period" gives 1 (the model's
// pace), "unlimited" 0 (no pace kept), a positive number that factor. False
// for anything else.
bool parsePace(const char* text, double& factor);

// Keeps the pace `factor` from now on (0: none).
void startPace(double factor);

// While the Pause key holds the machine: waits, idle, until the key that
// ends the hold, and keeps the pace clock still meanwhile.
void holdWhilePaused();

// Called by the key poll before it looks for a key: the hold above, then
// waits, idle, until wall time has caught up with the emulated time, or a
// key comes.
void keepPace();

// A counted loop of the program made `passes` passes (none when 0 or less):
// they take the model PC's time.
inline void chargeLoopPasses(int32_t passes) {
  if (passes > 0) pace::loopPasses += uint32_t(passes);
}
