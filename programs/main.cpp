#include "programs/run_animation.h"
#include "runtime/program.h"

#if WHIRL_PROGRAM_B
static const char kModuleName[] = "WHIRL1B ";
static const char kTitle[] = "WHIRL1B";
#else
static const char kModuleName[] = "WHIRL1  ";
static const char kTitle[] = "WHIRL1";
#endif

int main() {
  startProgram(kModuleName, kTitle);
  runAnimation();
}
