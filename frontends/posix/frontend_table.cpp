// The desktop's front-ends on POSIX: a new one is a line here and its own
// folder.
#include "frontends/frontend.h"

extern const Frontend kWaylandFrontend;   // window/wayland/wayland_window.cpp
extern const Frontend kWindowFrontend;    // window/window.cpp
extern const Frontend kTerminalFrontend;  // terminal/terminal_display.cpp
extern const Frontend kHeadlessFrontend;  // headless/headless.cpp

namespace {
// Both windows are "window": Wayland's where a compositor answers, else SDL's on X11.
const Frontend* const kEntries[] = {&kWaylandFrontend, &kWindowFrontend, &kTerminalFrontend, &kHeadlessFrontend};
}

extern const FrontendTable kFrontends{kEntries, int(sizeof kEntries / sizeof *kEntries)};
