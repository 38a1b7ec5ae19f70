// The emulated VGA in a browser page: a canvas for the graphics mode, key
// presses from the page, and frames presented from the key poll. There is
// one thread; the page gets its turn whenever the program waits.
#include "web/platform_web.h"

#include <emscripten.h>

#include <cstdint>

#include "platform/frame.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "web/dom_keys.h"

// The page's side, in index.html: Module.whirl is the object it hands in.
EM_JS(void, web_show_graphics, (), { Module.whirl.showGraphics(); });
EM_JS(void, web_show_text, (), { Module.whirl.showText(); });
EM_JS(void, web_present, (const uint8_t* rgba, double steps), {
  Module.whirl.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), steps);
});
EM_JS(void, web_wait_frame, (), {
  Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function() { wakeUp(); }); });
});
EM_JS(void, web_wait_key, (int timeout_ms), {
  Asyncify.handleSleep(function(wakeUp) {
    var timer = 0;
    var wake = function() {
      if (Module.whirlKeyWaiter !== wake) return;
      Module.whirlKeyWaiter = null;
      clearTimeout(timer);
      wakeUp();
    };
    Module.whirlKeyWaiter = wake;
    if (timeout_ms >= 0) timer = setTimeout(wake, timeout_ms);
  });
});
EM_JS(void, web_ended, (int code), { Module.whirl.ended(code); });
EM_JS(void, web_halt, (), { Asyncify.handleSleep(function() {}); });

namespace {

bool displayOpen = false;
uint32_t canvasPixels[vga::kScreenBytes];  // red, green, blue, 255 in memory

// The program runs until `sliceEnd`, then presents and yields to the next
// animation frame. The clock is read only every `pollsPerRead` polls, a
// number kept so that reads come a few times a millisecond.
double sliceEnd = 0;
double lastRead = 0;
double lastFrame = 0;
// The display's frame interval: the shortest seen over the last 32 frames,
// so that a frame the browser skipped does not stretch the slices for good.
double frameInterval = 1000.0 / 60;
double shortestInterval = 1e9;
int framesMeasured = 0;
uint32_t pollsPerRead = 1;
uint32_t pollsUntilRead = 1;

bool openWeb(const char*, int* frame_us) {
  *frame_us = 16667;
  web_show_graphics();
  return true;
}

// The page's frames are converted straight into the canvas's byte order
// (PixelOrder::Rgba), so that presenting is one pass over the pixels.
void presentWeb(const uint32_t* canvas) {
  // Rotation steps so far: every key poll but the one now running was followed by one.
  web_present(reinterpret_cast<const uint8_t*>(canvas), double(keyboard_detail::pollCount));
}

void pollWeb(int timeout_ms) { webWaitForKey(timeout_ms); }
void closeWeb() { web_show_text(); }

}  // namespace

const Frontend kWebFrontend{"web", openWeb, presentWeb, pollWeb, closeWeb};

const Frontend* chooseFrontend() { return &kWebFrontend; }
const Frontend* fallbackFrontend() { return nullptr; }

bool openDisplay(const Frontend* frontend, const char* title) {
  if (displayOpen) return true;
  int frame_us = 0;
  if (!frontend->open(title, &frame_us)) return false;
  displayOpen = true;
  sliceEnd = 0;  // the first poll shows the finished picture
  return true;
}

void closeDisplay() {
  if (!displayOpen) return;
  displayOpen = false;
  kWebFrontend.close();
}

void webPollHook() {
  if (--pollsUntilRead != 0) return;
  double now = emscripten_get_now();
  double since = now - lastRead;
  if (since < 0.2 && pollsPerRead < (1u << 20)) pollsPerRead *= 2;
  else if (since > 1.0 && pollsPerRead > 1) pollsPerRead /= 2;
  pollsUntilRead = pollsPerRead;
  lastRead = now;
  if (now < sliceEnd || !displayOpen) return;

  convertScreen(canvasPixels, PixelOrder::Rgba);
  presentWeb(canvasPixels);
  web_wait_frame();
  now = emscripten_get_now();
  double interval = now - lastFrame;
  if (lastFrame > 0 && interval > 2 && interval < shortestInterval) shortestInterval = interval;
  if (++framesMeasured == 32) {
    frameInterval = shortestInterval;
    shortestInterval = 1e9;
    framesMeasured = 0;
  }
  lastFrame = now;
  // Between two frames the program runs for most of the interval and leaves
  // the rest to the browser's drawing and events.
  sliceEnd = now + frameInterval * 0.8;
  lastRead = now;
}

void webWaitForKey(int timeout_ms) {
  if (!keyWaiting()) web_wait_key(timeout_ms);
}

void webEndProcess(int code) {
  web_ended(code);
  web_halt();
  __builtin_unreachable();
}

// Key presses from the page. The page writes the DOM key name into this
// buffer (UTF-8, NUL-terminated) and calls in directly: the program is
// suspended then, so the runtime's ccall would wait for it to finish.
extern "C" EMSCRIPTEN_KEEPALIVE char* whirl_keyName() {
  static char name[64];
  return name;
}

// The BIOS code of the key in whirl_keyName(), or -1 when it gives none.
extern "C" EMSCRIPTEN_KEEPALIVE int whirl_mapDomKey(int modifiers) {
  uint16_t code;
  return biosKeyFromDom(whirl_keyName(), unsigned(modifiers), code) ? code : -1;
}

// As whirl_mapDomKey, and the key goes into the key buffer.
extern "C" EMSCRIPTEN_KEEPALIVE int whirl_pushDomKey(int modifiers) {
  int code = whirl_mapDomKey(modifiers);
  if (code >= 0) pushKey(uint16_t(code));
  return code;
}

// One key of pasted text, taken only when the buffer is empty: the page
// feeds a paste key by key as the program reads them, never overrunning it.
extern "C" EMSCRIPTEN_KEEPALIVE int whirl_pushKeyIfEmpty(int code) {
  if (keyWaiting()) return 0;
  pushKey(uint16_t(code));
  return 1;
}

// The DAC's 256 entries (6-bit red, green, blue), for the page's checks.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* whirl_dac() { return &vga::dacRgb[0][0]; }
