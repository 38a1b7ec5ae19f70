#include "frontends/window/x11/saver_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace {

// The X window whose end is watched: the screensaver's, or the program's own.
struct Watched {
  Window window = 0;
  std::atomic<bool> gone{false};
  bool handlerSet = false;
  int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
};
Watched saver;

// Drawing into the window after another client destroyed it fails with an X
// error; that means the window is gone, not that the program must end with
// Xlib's report. Once it is gone, the errors that follow from it are
// dropped too. Other errors go where they went before.
int onXError(Display* display, XErrorEvent* error) {
  if (saver.window && (error->resourceid == saver.window || saver.gone.load())) {
    saver.gone = true;
    return 0;
  }
  return saver.previousHandler ? saver.previousHandler(display, error) : 0;
}

void watchWindow(Window window) {
  saver.window = window;
  saver.gone = false;
  if (!saver.handlerSet) saver.previousHandler = XSetErrorHandler(onXError);
  saver.handlerSet = true;
}

// On a connection of its own, so that a bad id fails before SDL looks at it.
// An InputOnly window is no window to draw in: refused as no window is.
bool windowExists(Window window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWindowAttributes attributes;
  bool exists = XGetWindowAttributes(display, window, &attributes) != 0 && attributes.c_class == InputOutput;
  XSync(display, False);
  XCloseDisplay(display);
  return exists && !saver.gone;
}

}  // namespace

SDL_Window* openSaverWindow(unsigned long id) {
  watchWindow(Window(id));
  if (!windowExists(saver.window)) {
    SDL_SetError("XSCREENSAVER_WINDOW=0x%lx names no window", id);
    return nullptr;
  }
  // OpenGL may draw into the window as it is: without this hint SDL would
  // make a window of its own in its place for the accelerated renderer.
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  // With drops enabled SDL would mark the window as a drop target.
  SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<void*>(id));
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  // Size changes and the end of the window only: no keys, no buttons (which
  // only one client may select, and the owner may have).
  XSelectInput(info.info.x11.display, saver.window, StructureNotifyMask);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return window;
}

void watchWindowEnd(const SDL_Event& e) {
  if (e.type == SDL_SYSWMEVENT && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == saver.window) saver.gone = true;
  }
}

bool watchedWindowGone() { return saver.gone; }

void watchOwnWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watchWindow(info.info.x11.window);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // its DestroyNotify
}
