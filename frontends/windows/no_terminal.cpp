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

extern const Frontend kTerminalFrontend{.name = "terminal",
                                        .context = nullptr,
                                        .open = openNoTerminal,
                                        .present = presentNothing,
                                        .pollInput = pollNothing,
                                        .wake = wakeNothing,
                                        .wantsPixels = nullptr,
                                        .triedWhenUnnamed = true};
