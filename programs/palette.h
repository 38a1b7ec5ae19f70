// The 256-colour table, its upload into the DAC and the rotation step that
// moves every colour one entry down.
#pragma once

#include <cstdint>

// Red, green, blue DAC intensities (0..63) by colour index.
extern int16_t ColourTable[256][3];
// The DAC's contents as read back by a rotation step.
extern int16_t ReadBackTable[256][3];

// Sixteen bands of sixteen entries, each band a straight ramp.
void buildColourTable();
// Entries 1 to 255 into the DAC, the index written before every entry.
void uploadPalette();
// Reads the DAC back and writes it out shifted down by one, entry 1 wrapping to 255.
void rotatePalette();
