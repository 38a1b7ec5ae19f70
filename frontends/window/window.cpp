// The emulated screen in a desktop window: the 320 x 200 picture at the 4:3
// shape of a VGA monitor, letterboxed in black, scaled by the windows' own
// nearest-pixel scaler into device pixels, so that it is exact at any size.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <cmath>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/platform.h"
#include "frontends/window/x11/gpu.h"
#include "frontends/window/x11/saver_window.h"
#include "frontends/window/x11/x_connection.h"
#include "frontends/window/icon.h"
#include "frontends/window/scaler.h"
#include "frontends/window/sdl_keys.h"
#include "host/common/setting_table.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "machine/pace.h"
#include "machine/vga.h"

namespace {

// Everything the window keeps between frames.
struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;        // the picture scaled, one texel a device pixel
  int textureWidth = 0, textureHeight = 0;
  bool shown = false;                    // mapped, with its first frame
  bool onSurface = false;                // no GPU: drawn into the window's own surface
  bool vsync = false;                    // the renderer's present waits for the vertical blank
  Scaler scaler;                         // the picture into device pixels, at its size
  bool saver = false;                    // drawing into the screensaver's window
  bool endPassedOn = false;              // the window's end (destroyed) has been passed on
  bool damaged = true;                   // uncovered or resized since its last frame was drawn
  XEventWait xWait;                      // the wait between frames, on an X window
  int64_t pumpEachPoll_ns = 0;           // until then SDL pumps at every poll (pollWindow)
  int64_t lastPump_ns = 0;               // when SDL last pumped
};
Window& of(void* context) { return *static_cast<Window*>(context); }

// The first size's multiple of 320 x 240, for the desktop's usable area.
int firstScaleOfDesktop() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return firstScale(0, 0);
  return firstScale(usable.w, usable.h);
}

// The menu's picture as the window's icon, for task bars and window lists.
void setIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kWindowIconRgb), kWindowIconSize,
                                                         kWindowIconSize, 24, kWindowIconSize * 3,
                                                         SDL_PIXELFORMAT_RGB24);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

bool failed(const char* why) {
  noteOpenFailure("no window", why);
  return false;
}

// The window's own surface, a plain shared-memory image and not one drawn
// through GL, holds 0x00RRGGBB pixels, as the frames come.
bool surfaceTakesXrgb(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  return surface && surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
         surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
}

// The rest of opening, whichever way the frames are drawn. The window is
// watched from here on: making a GL renderer for it, SDL replaces it with a
// new X window, and the first one's end is no close.
bool opened(Window& win, int* frame_us) {
  win.xWait.open(win.window);
  if (!win.saver) {  // the screensaver's window keeps its owner's pointer and keys
    watchOwnWindow(win.window);
    setIcon(win.window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
  }
  SDL_DisplayMode mode;
  int hz = 0;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(win.window), &mode) == 0 && mode.refresh_rate > 0)
    hz = mode.refresh_rate;
  // With vsync the present itself waits for the vertical blank; the display
  // measures the interval. Without it (Xvfb, the surface path) a timer at
  // the reported rate, or 60 Hz when there is none.
  if (win.vsync) {
    *frame_us = hz > 0 ? -(1000000 / hz) : kFrameAtVblank;
  } else {
    *frame_us = 1000000 / (hz > 0 ? hz : 60);
  }
  return true;
}

// A texture of the picture's size in device pixels, drawn 1:1: the scaling
// is the scaler's alone, never the renderer's. False when none can be made.
bool fitTexture(Window& win, const PictureRect& picture) {
  const int w = std::max(picture.width, 1), h = std::max(picture.height, 1);
  if (win.texture && w == win.textureWidth && h == win.textureHeight) return true;
  if (win.texture) SDL_DestroyTexture(win.texture);
  win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  win.textureWidth = win.texture ? w : 0;
  win.textureHeight = win.texture ? h : 0;
  if (win.texture) SDL_SetTextureScaleMode(win.texture, SDL_ScaleModeNearest);
  return win.texture != nullptr;
}

bool openWindow(void* context, const char* title, int* frame_us) {
  Window& win = of(context);
  // Without a display server there is no window to be had; SDL's stand-ins
  // (an off-screen or dummy driver) would show nothing.
  const host::Settings& env = host::settings();
  using host::given;
  unsigned long saverWindow = env.screensaverWindow;
  win.saver = platform::screensaverRun();
  if (win.saver && !saverWindow) {
    const std::string why = settingTable::refusal(*settingTable::find("XSCREENSAVER_WINDOW"), env.screensaver, "");
    return failed(why.c_str());
  }
  // X11 only, unless SDL_VIDEODRIVER names another: a Wayland compositor
  // gets the Wayland window (wayland/), tried before this one.
  if (!given(env.videoDriver)) {
    if (!given(env.x11Display))
      return failed(given(env.waylandDisplay) ? "DISPLAY is not set" : "neither DISPLAY nor WAYLAND_DISPLAY is set");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals are the program's own
  // A screensaver module must not hold the screensaver off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, win.saver ? "1" : "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::string why = std::string("cannot connect to the display server (") + SDL_GetError() + ")";
    return failed(why.c_str());
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return failed("SDL has only an off-screen video driver");
  }
  if (SDL_strcmp(driver, "x11") == 0) catchXConnectionLoss();
  if (win.saver) {
    win.window = openSaverWindow(saverWindow);
    win.shown = true;  // the screensaver's own window: never mapped or hidden here
  } else {
    int scale = firstScaleOfDesktop();
    SDL_Rect place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), 320 * scale, 240 * scale};
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    // Full screen only through the setting: every key is the program's. The
    // window also starts at the screen's own place and size, for a display
    // server with no window manager to make it full screen.
    if (env.fullScreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_GetDisplayBounds(0, &place);
    }
    win.window = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
  }
  if (!win.window) {
    noteOpenFailure("no window", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (!displayHasGpu(win.window) && surfaceTakesXrgb(win.window)) {
    win.onSurface = true;
    return opened(win, frame_us);
  }
  win.renderer = SDL_CreateRenderer(win.window, -1,
                                    SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
  SDL_RendererInfo info;
  win.vsync = win.renderer && SDL_GetRendererInfo(win.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  int w = 0, h = 0;
  if (!win.renderer || SDL_GetRendererOutputSize(win.renderer, &w, &h) != 0 || !fitTexture(win, pictureRect(w, h))) {
    noteOpenFailure("no window", SDL_GetError());
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    SDL_DestroyWindow(win.window);
    win.renderer = nullptr;
    win.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return opened(win, frame_us);
}

// The picture scaled into the window's surface, black around it; the update
// returns once the X server has drawn it.
void presentOnSurface(Window& win, const Frame& frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(win.window);  // a new one after a resize
  if (!surface) return;
  const PictureRect dest = pictureRect(surface->w, surface->h);
  win.scaler.resize(dest.width, dest.height);
  const int pitch = surface->pitch / 4;
  uint32_t* top = static_cast<uint32_t*>(surface->pixels);
  fillAround(top, pitch, surface->w, surface->h, dest, 0);
  win.scaler.scale(frame.indices, frame.rowColours, top + size_t(dest.y) * size_t(pitch) + size_t(dest.x), pitch);
  SDL_UpdateWindowSurface(win.window);
}

// The picture scaled into the texture, which the renderer copies 1:1 onto
// the black. The last frame is drawn twice where presents wait for the
// vertical blank: the second returns once the first is on the screen.
void presentThroughRenderer(Window& win, const Frame& frame) {
  int w, h;
  if (SDL_GetRendererOutputSize(win.renderer, &w, &h) != 0) return;
  const PictureRect dest = pictureRect(w, h);
  if (!fitTexture(win, dest)) return;
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(win.texture, nullptr, &texels, &pitch) != 0) return;
  win.scaler.resize(win.textureWidth, win.textureHeight);
  win.scaler.scale(frame.indices, frame.rowColours, static_cast<uint32_t*>(texels), pitch / 4);
  SDL_UnlockTexture(win.texture);
  const SDL_Rect place{dest.x, dest.y, win.textureWidth, win.textureHeight};
  for (int i = frame.last && win.vsync ? 2 : 1; i > 0; --i) {
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &place);
    SDL_RenderPresent(win.renderer);
  }
}

void presentWindow(void* context, const Frame& frame) {
  Window& win = of(context);
  // Mapped with its first frame, so that it never shows an empty window.
  if (!win.shown) {
    SDL_ShowWindow(win.window);
    win.shown = true;
  }
  // The picture drawn stands until something changes or it is lost; a
  // present that waits for the vertical blank paces the display, and is made.
  if (frame.same && !win.damaged && !win.vsync) return;
  win.damaged = false;
  if (win.onSurface) {
    presentOnSurface(win, frame);
  } else {
    presentThroughRenderer(win, frame);
  }
}

void handleEvent(Window& win, const SDL_Event& e, std::vector<uint16_t>& codes) {
  watchWindowEnd(e);
  if (e.type == SDL_WINDOWEVENT && e.window.event != SDL_WINDOWEVENT_MOVED) win.damaged = true;
  if (win.saver) return;  // no keys: only the window's end, which ends the program as a close does
  switch (e.type) {
    case SDL_QUIT:  // closing the window counts as a key, and ends a Pause key's hold too
      for (uint16_t c : codes) keybuf::push(c);
      codes.clear();
      keybuf::pushEnding(keys::kEscape);
      break;
    case SDL_KEYDOWN: {
      SdlKeyResult r = biosKeyFromSdl(e.key.keysym.sym, e.key.keysym.mod);
      if (r.kind == SdlKeyResult::Code) codes.push_back(r.code);
      if (r.kind == SdlKeyResult::Pause) {  // after the keys before it, before those after
        for (uint16_t c : codes) keybuf::push(c);
        codes.clear();
        keybuf::pause();
      }
      break;
    }
    case SDL_TEXTINPUT:
      biosKeysFromText(e.text.text, codes);
      break;
    default:
      break;
  }
}

// How long SDL pumps at every poll after an event: the text an input method
// sends over its own connection after a key comes in a pump.
constexpr int64_t kPumpAfterEvents_ns = 500'000'000;
// And how often it pumps with nothing on the connection: it keeps the
// screensaver off and hands on a lost focus from there.
constexpr int64_t kPumpAtLeast_ns = 250'000'000;

// Events from the queue SDL has filled, without another pump.
bool takeEvent(SDL_Event& e) { return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0; }

void pollWindow(void* context, int timeout_ms) {
  Window& win = of(context);
  std::vector<uint16_t> codes;
  SDL_Event e;
  bool got;
  if (win.xWait.opened()) {
    // On X, SDL pumps when the connection has events, at every poll for a
    // while after some came, and now and then.
    auto pump = [&] {
      SDL_PumpEvents();
      win.lastPump_ns = pace::wallNow_ns();
      return takeEvent(e);
    };
    const int64_t now = pace::wallNow_ns();
    got = now < win.pumpEachPoll_ns || now - win.lastPump_ns >= kPumpAtLeast_ns ? pump() : takeEvent(e);
    // A wait with no end ends for the pump now and then (the next poll's).
    if (!got) {
      const int64_t untilPump_ms = std::max<int64_t>((win.lastPump_ns + kPumpAtLeast_ns - now) / 1'000'000, 0);
      if (win.xWait.wait(timeout_ms < 0 ? int(untilPump_ms) : timeout_ms)) got = pump();
    }
    if (got) win.pumpEachPoll_ns = pace::wallNow_ns() + kPumpAfterEvents_ns;
  } else {
    got = timeout_ms > 0  ? SDL_WaitEventTimeout(&e, timeout_ms)
          : timeout_ms < 0 ? SDL_WaitEvent(&e)  // until an event, `wake`'s among them
                           : SDL_PollEvent(&e);
  }
  while (got) {
    handleEvent(win, e, codes);
    got = win.xWait.opened() ? takeEvent(e) : SDL_PollEvent(&e);
  }
  if (!win.endPassedOn && watchedWindowGone()) {
    win.endPassedOn = true;
    for (uint16_t c : codes) keybuf::push(c);
    codes.clear();
    keybuf::pushEnding(keys::kEscape);  // destroyed: as when it is closed
  }
  for (uint16_t c : codes) keybuf::push(c);
}

// The window scales from the indices through the rows' colours.
bool windowWantsPixels(void*) { return false; }

// Ends a pollWindow wait from another thread.
void wakeWindow(void* context) {
  Window& win = of(context);
  if (win.xWait.opened()) {
    win.xWait.wake();
    return;
  }
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

Window theWindow;

}  // namespace

// No close: once the last frame is on the screen the process ends, and the
// display server takes the window away as the connection closes, sooner
// than tearing down SDL and GL would.
extern const Frontend kWindowFrontend{.name = "window",
                                      .context = &theWindow,
                                      .open = openWindow,
                                      .present = presentWindow,
                                      .pollInput = pollWindow,
                                      .wake = wakeWindow,
                                      .wantsPixels = windowWantsPixels,
                                      .triedWhenUnnamed = true,
                                      .showsWarning = true,
                                      .showsLastState = true};
