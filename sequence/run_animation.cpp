/*
 * Draws the rings once, then animates them by rotating the palette until a key arrives.
 */
#include "sequence/run_animation.h"

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "rings/rings.h"
#include "sequence/speed.h"

void runAnimation() {
#if WHIRL_PROGRAM_B
  promptForSpeed();
#endif
  setGraphicsMode(13);
  clearScreen(-1);
  buildColourTable();
  uploadPalette();
  drawRings();
  // Polling comes first, so a key already waiting prevents any rotation.
  while (stringEquals(pollKey(), kEmptyString)) {
    rotatePalette();
#if WHIRL_PROGRAM_B
    delayLoop();
#endif
  }
  endProgram();
}
