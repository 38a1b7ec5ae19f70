// WHIRL1B's speed prompt and the counted busy loop after every rotation step.
#pragma once

#include <cstdint>

extern int32_t speedValue;
extern int32_t delayEnd;
extern int32_t delayCounter;

// Asks on the text console for the speed value.
void promptForSpeed();
// Counts from 1 up to speedValue, doing nothing else.
void delayLoop();
