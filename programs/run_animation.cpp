/*
 * Runs the program from the optional speed prompt to its end; the mode set must precede
 * clearScreen, which draws nothing outside the graphics mode.
 */
#include "programs/run_animation.h"

#include "programs/palette.h"
#include "programs/rings.h"
#include "programs/speed.h"
#include "runtime/graphics.h"
#include "runtime/keyboard.h"
#include "runtime/program.h"

void runAnimation() {
#if WHIRL_PROGRAM_B
  promptForSpeed();
#endif
  setGraphicsMode(13);
  clearScreen(-1);
  buildColourTable();
  uploadPalette();
  drawRings();
  while (stringEquals(pollKey(), kEmptyString)) {
    rotatePalette();
#if WHIRL_PROGRAM_B
    delayLoop();
#endif
  }
  endProgram();
}
