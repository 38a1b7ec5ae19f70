/*
 * Takes the DRI3 or DRI2 extension on the window's X server as the sign of a GPU.
 */
#include "frontends/window/x11/gpu.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

bool displayHasGpu(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  int opcode, event, error;
  return XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error);
}
