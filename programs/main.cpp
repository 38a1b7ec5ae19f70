/*
 * WHIRL_PROGRAM_B picks the names and the screensaver flag at compile time; both builds then share
 * one start and run.
 */
#include "programs/run_animation.h"
#include "runtime/program.h"

#if WHIRL_PROGRAM_B
static const char kModuleName[] = "WHIRL1B ";
static const char kTitle[] = "WHIRL1B";
static const bool kScreensaverModule = false;  // its speed prompt needs a terminal
#else
// Two trailing spaces keep this at eight characters, as long as WHIRL1B's.
static const char kModuleName[] = "WHIRL1  ";
static const char kTitle[] = "WHIRL1";
static const bool kScreensaverModule = true;
#endif

int main(int argc, char** argv) {
  startProgram(kModuleName, kTitle, kScreensaverModule, argc, argv);
  runAnimation();
}
