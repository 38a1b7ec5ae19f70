// The terminal display is not in the Windows build yet: asked for, or tried
// when no window can be had, it says so.
#include "frontends/frontend.h"

namespace {

bool openNoTerminal(void*, const char*, int*) {
  noteOpenFailure("terminal", "not in the Windows build");
  return false;
}
void presentNothing(void*, const Frame&) {}
void pollNothing(void*, int) {}
void wakeNothing(void*) {}

}  // namespace

const Frontend kTerminalFrontend{"terminal", nullptr, openNoTerminal, presentNothing, pollNothing, wakeNothing,
                                 nullptr, false};
