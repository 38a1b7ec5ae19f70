// WHIRL_STATS=1: how many main-loop passes ran, and how fast.
#pragma once

#include <chrono>
#include <cstdint>

namespace stats {

extern uint64_t passes;  // key polls so far: the main loop's passes
extern std::chrono::steady_clock::time_point firstPass;

// One increment and a rarely taken branch a pass.
inline void countPass() {
  if (passes++ == 0) firstPass = std::chrono::steady_clock::now();
}

// The line on standard error, when WHIRL_STATS asks for it.
void reportIfAsked();

}  // namespace stats
