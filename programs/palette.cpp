/*
 * Fills a colour table, sends it to the DAC and makes the colours travel by rotating it. A
 * rotation starts from what the DAC holds, not from ColourTable, so uploadPalette has to run
 * before the first one. The loop counters are shared by the whole file, so these functions must
 * not run at the same time on two threads.
 */
#include "programs/palette.h"

#include "runtime/graphics.h"

int16_t ColourTable[256][3];
int16_t ReadBackTable[256][3];

static int16_t i;
static int16_t k;
static int16_t c;

// The factors keep every component within 0..63 for i up to 15. Band 16, for example, runs from
// white (63, 63, 63) at entry 16 to (63, 3, 3) at entry 31.
void buildColourTable() {
  for (i = 0; i <= 15; i++) {
    ColourTable[0 + i][0] = 4 * i;         ColourTable[0 + i][1] = 4 * i;         ColourTable[0 + i][2] = 4 * i;
    ColourTable[16 + i][0] = 63;           ColourTable[16 + i][1] = 63 - 4 * i;   ColourTable[16 + i][2] = 63 - 4 * i;
    ColourTable[32 + i][0] = 63;           ColourTable[32 + i][1] = 2 * i;        ColourTable[32 + i][2] = 0;
    ColourTable[48 + i][0] = 63;           ColourTable[48 + i][1] = 31 + 2 * i;   ColourTable[48 + i][2] = 0;
    ColourTable[64 + i][0] = 63 - 4 * i;   ColourTable[64 + i][1] = 63;           ColourTable[64 + i][2] = 0;
    ColourTable[80 + i][0] = 0;            ColourTable[80 + i][1] = 63 - 2 * i;   ColourTable[80 + i][2] = 4 * i;
    ColourTable[96 + i][0] = 0;            ColourTable[96 + i][1] = 32 - 2 * i;   ColourTable[96 + i][2] = 60;
    ColourTable[112 + i][0] = 3 * i;       ColourTable[112 + i][1] = 0;           ColourTable[112 + i][2] = 60;
    ColourTable[128 + i][0] = 45 - 3 * i;  ColourTable[128 + i][1] = 0;           ColourTable[128 + i][2] = 60;
    ColourTable[144 + i][0] = 0;           ColourTable[144 + i][1] = 2 * i;       ColourTable[144 + i][2] = 60;
    ColourTable[160 + i][0] = 0;           ColourTable[160 + i][1] = 30 + 2 * i;  ColourTable[160 + i][2] = 60 - 4 * i;
    ColourTable[176 + i][0] = 4 * i;       ColourTable[176 + i][1] = 63;          ColourTable[176 + i][2] = 0;
    ColourTable[192 + i][0] = 63;          ColourTable[192 + i][1] = 60 - 2 * i;  ColourTable[192 + i][2] = 0;
    ColourTable[208 + i][0] = 63;          ColourTable[208 + i][1] = 30 - 2 * i;  ColourTable[208 + i][2] = 0;
    ColourTable[224 + i][0] = 60 - 2 * i;  ColourTable[224 + i][1] = 2 * i;       ColourTable[224 + i][2] = 2 * i;
    ColourTable[240 + i][0] = 30 - 2 * i;  ColourTable[240 + i][1] = 30 - 2 * i;  ColourTable[240 + i][2] = 30 - 2 * i;
  }
}

void uploadPalette() {
  // Entry 0 is left out here and in the rotation, so its colour stays put while the others move.
  for (k = 1; k <= 255; k++) {
    writeDacEntry(k, ColourTable[k][0], ColourTable[k][1], ColourTable[k][2]);
  }
}

void rotatePalette() {
  for (k = 1; k <= 255; k++) {
    readDacEntry(k, ReadBackTable[k][0], ReadBackTable[k][1], ReadBackTable[k][2]);
  }
  // Entry 1 wraps to 255 and entry 2 moves to 1. Reading from the separate copy means no colour is
  // overwritten before it is used; 255 steps bring back the starting order.
  for (c = 0; c <= 2; c++) {
    ColourTable[255][c] = ReadBackTable[1][c];
  }
  for (k = 1; k <= 254; k++) {
    for (c = 0; c <= 2; c++) {
      ColourTable[k][c] = ReadBackTable[k + 1][c];
    }
  }
  // Reuses the counter k, so this call has to stay outside the loops above.
  uploadPalette();
}
