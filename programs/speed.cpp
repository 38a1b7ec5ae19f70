#include "programs/speed.h"

#include <cstdint>

#include "runtime/console.h"
#include "runtime/timing.h"

int32_t speedValue;
int32_t delayEnd;
int32_t delayCounter;

void promptForSpeed() {
  printLine("Enter speed value: (300000 works good for my P3-850mhz machine");
  speedValue = inputLong();
  // The warning of flashing, where one is shown, says how fast this makes them.
  expectLoopPassesPerStep(speedValue);
}

void delayLoop() {
  delayEnd = speedValue;
  // The stand-in PC takes the time these passes took on the model PC. Charged
  // before they run, so that the step just made is published to the display
  // at once, not after this host has run them (some 0.5 s at the largest
  // speed).
  chargeLoopPasses(delayEnd);
  int32_t counter = 1;
  if (counter <= delayEnd) {
    // One increment and one signed comparison a pass; the empty asm keeps the
    // compiler from folding the count away. The last pass ends on the end
    // value itself, so even 2,147,483,647 passes end without overflow.
    counter = 0;
    do {
      counter = counter + 1;
      asm volatile("" : "+r"(counter));
    } while (counter < delayEnd);
    // The counted loop leaves its counter one past the end; at the top of the
    // range there is no such value, and it stays on the end.
    if (counter < INT32_MAX) counter = counter + 1;
  }
  delayCounter = counter;
}
