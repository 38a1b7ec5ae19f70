#include "programs/speed.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The loop takes its end once from speedValue and counts past it; values of
// 0 and below give no pass, and the largest 32-bit value ends without
// overflowing the counter.
TEST(DelayLoop, CountsUpToTheSpeedValue) {
  struct Case {
    int32_t speed;
    int32_t counterAfter;
  };
  for (const Case& c : {Case{INT32_MIN, 1}, Case{-5, 1}, Case{0, 1}, Case{1, 2}, Case{2, 3},
                        Case{300000, 300001}, Case{INT32_MAX, INT32_MAX}}) {
    SCOPED_TRACE(c.speed);
    speedValue = c.speed;
    delayLoop();
    EXPECT_EQ(delayEnd, c.speed);
    EXPECT_EQ(delayCounter, c.counterAfter);
    EXPECT_EQ(speedValue, c.speed);
  }
}

}  // namespace
