// The browser's side of the seam: the page is the console and the display,
// a canvas for the graphics mode, key presses from the page, frames
// presented from the key poll. There is one thread; the page gets its turn
// whenever the program waits. The program itself runs straight through;
// under Asyncify the waits below suspend it and resume it later.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/common/setting_table.h"
#include "host/host.h"
#include "machine/key_buffer.h"
#include "machine/pace.h"
#include "machine/scanout.h"
#include "machine/timeline.h"
#include "machine/vga.h"
#include "web/dom_keys.h"

// The page's side, in index.html: Module.whirl is the object it hands in.
EM_JS(void, web_show_graphics, (), { Module.whirl.showGraphics(); });
EM_JS(void, web_show_text, (), { Module.whirl.showText(); });
EM_JS(void, web_present, (const uint8_t* rgba, double steps, const uint32_t* rowSteps), {
  Module.whirl.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), steps,
                       Array.from(HEAPU32.subarray(rowSteps >> 2, (rowSteps >> 2) + 200)));
});
// Yields until the next animation frame; returns the browser's time for that
// frame (performance.now()'s clock, as emscripten_get_now()).
EM_JS(double, web_wait_frame, (), {
  return Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function(t) { wakeUp(t); }); });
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
// Standard output and error are the page's text screen, byte by byte, as on
// a terminal.
EM_JS(void, web_write_bytes, (const char* bytes, int n), {
  for (var i = 0; i < n; i++) Module.whirl.text.write(HEAPU8[bytes + i]);
});
EM_JS(void, web_halt, (), { Asyncify.handleSleep(function() {}); });

namespace {

// What the page's display keeps between key polls.
struct PageDisplay {
  bool open = false;                          // the graphics mode is shown
  uint32_t canvasPixels[vga::kScreenBytes];   // red, green, blue, 255 in memory
  // The program runs until `sliceEnd`, then presents and yields to the next
  // animation frame. The clock is read only every `pollsPerRead` polls, a
  // number kept so that reads come a few times a millisecond.
  double sliceEnd = 0;
  double lastRead = 0;
  double lastFrame = 0;
  // The animation frame this turn of the program began in (steady clock; 0
  // when the turn came from a key), and the moment the next present shows.
  int64_t turnFrame_ns = 0;
  int64_t frameAt_ns = 0;
  // The display's frame interval: the shortest seen over the last 32 frames,
  // so that a frame the browser skipped does not stretch the slices for good.
  double frameInterval = 1000.0 / 60;
  double shortestInterval = 1e9;
  int framesMeasured = 0;
  uint32_t pollsPerRead = 1;
  uint32_t pollsUntilRead = 1;
  bool presented = false;        // a frame has been shown since the display opened
  uint64_t presentedWrites = 0;  // the DAC's data writes as that frame showed them
  bool whole = true;             // and every row of it showed the newest state
  ScanoutMode scanout = ScanoutMode::Raster;  // WHIRL_SCANOUT
  ScanoutReader reader;          // the published states, as the beam met them
  ScanoutShown shown;
  uint32_t rowSteps[vga::kHeight];  // the rotation steps each row shows
};
PageDisplay page;

// Rotation steps so far, from the DAC's read-index writes: 255 a step.
double stepsSoFar() { return double(vga::dacPortCounts.readIndex / 255); }

// The page's frames are converted straight into the canvas's byte order, so
// that presenting is one pass over the pixels. The `last` frame, at the end,
// shows the newest state, the program's last, in every row.
void present(int64_t at_ns, bool last = false) {
  // After the drawing only the DAC changes the picture: a frame in which no
  // colour was written looks like the last one.
  // Until every row shows the newest state, the beam still has rows to
  // scan: a long step lands in the picture over several frames.
  const uint64_t writes = vga::dacPortCounts.dataWrites;
  if (!last && page.presented && writes == page.presentedWrites && page.whole) return;
  page.presented = true;
  page.presentedWrites = writes;
  page.whole = true;
  // The picture is the beam's a latency before `at_ns`, as in the desktop's
  // window: the program waits in batches, so the steps due just before now
  // may still be to run, and a refresh shown at now would miss those it was
  // scanning. A state is published at each step, the first one before any,
  // so a state's number is its step count.
  page.reader.setDisplayInterval(int64_t(page.frameInterval * 1e6));
  if (page.reader.compose(last ? ScanoutMode::Frame : page.scanout, last ? INT64_MAX : at_ns - kScanoutLatency_ns,
                          page.canvasPixels, PixelOrder::Rgba, &page.shown)) {
    for (int y = 0; y < vga::kHeight; ++y) page.rowSteps[y] = uint32_t(page.shown.rowSequence[y]);
    page.whole = page.shown.rowSequence[0] + 1 == timeline::published();
  } else {
    convertScreen(page.canvasPixels, PixelOrder::Rgba);
    for (uint32_t& steps : page.rowSteps) steps = uint32_t(stepsSoFar());
  }
  web_present(reinterpret_cast<const uint8_t*>(page.canvasPixels), stepsSoFar(), page.rowSteps);
}

// Shows the frame, yields until the next animation frame, and keeps the
// frame interval and the next slice's end. Each frame shows the moment its
// animation frame began (the browser's time for it, which keeps the display's
// beat), not the moment the program's turn ended. A turn longer than a frame
// (WHIRL1B's delay loop runs on this thread) misses frames: the next shows
// the first one missed, so that a step made as the turn began shows in the
// refresh that was scanning then, as on the desktop.
void presentAndWaitFrame() {
  const int64_t now_ns = pace::wallNow_ns();
  const int64_t interval_ns = int64_t(page.frameInterval * 1e6);
  present(page.frameAt_ns ? page.frameAt_ns : now_ns);
  const bool longTurn = page.turnFrame_ns && now_ns - page.turnFrame_ns > interval_ns;
  const int64_t missed_ns = page.turnFrame_ns + interval_ns;
  const double frame_ms = web_wait_frame();
  const double now = emscripten_get_now();
  page.turnFrame_ns = pace::wallNow_ns() - int64_t((now - frame_ms) * 1e6);
  page.frameAt_ns = longTurn ? missed_ns : page.turnFrame_ns;
  const double interval = frame_ms - page.lastFrame;
  if (page.lastFrame > 0 && interval > 2 && interval < page.shortestInterval) page.shortestInterval = interval;
  if (++page.framesMeasured == 32) {
    page.frameInterval = page.shortestInterval;
    page.shortestInterval = 1e9;
    page.framesMeasured = 0;
  }
  page.lastFrame = frame_ms;
  // Between two frames the program runs for most of the interval and leaves
  // the rest to the browser's drawing and events.
  page.sliceEnd = now + page.frameInterval * 0.8;
  page.lastRead = now;
}

}  // namespace

namespace host {

// The page is the console: nothing is redirected, keys come from its key
// events, and it is never a screensaver.
StartState start(bool) { return StartState{false, false, false}; }

// The page sets the settings from its address in the module's environment
// before it starts; this is the page's one reader of them. A bad one is
// refused as on the desktop.
const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    settingTable::read(settingTable::kPage, [](const char* name) -> const char* { return std::getenv(name); }, "", s);
    return s;
  }();
  return read;
}
void startInput(bool) {}

// One instance runs once; the page starts a fresh one to run it again, so
// the only start state to put back is the text mode, whose mode set clears
// the text screen.
void addRestoreHook(RestoreHook, bool) {}
void runRestoreHooks() {
  if (!page.open) return;
  closeDisplay();
  static const char kClear[] = "\x1b[H\x1b[2J";
  writeOutput(kClear, sizeof kClear - 1);
}
int screenshotAndExitCode(int code, std::string&) { return code; }

// Tells the page that the program has ended with `code`, then never returns.
void exit(int code) {
  web_ended(code);
  web_halt();
  __builtin_unreachable();
}

void writeOutput(const char* text, size_t length) { web_write_bytes(text, int(length)); }
void writeError(const char* text, size_t length) { web_write_bytes(text, int(length)); }

// Nothing reads a redirected input here.
int readInputByte() { return -1; }
void skipInputByteIf(int) {}
int waitInputByteOrKey() { return -1; }

// Yields until a key is pushed or `timeout_ms` has passed (never, when
// negative). The canvas shows the picture as it is first: a wait for ever
// with the display open is the Pause key's hold.
void waitForKey(int timeout_ms) {
  if (keybuf::waiting()) return;
  if (page.open) present(pace::wallNow_ns());
  web_wait_key(timeout_ms);
  page.turnFrame_ns = page.frameAt_ns = 0;
}

// About once per animation frame (the rest of the time it returns at once):
// presents the screen and yields until the next frame. Without a pace kept,
// this is what lets the page run between the program's passes.
void keyPolled() {
  if (--page.pollsUntilRead != 0) return;
  double now = emscripten_get_now();
  double since = now - page.lastRead;
  if (since < 0.2 && page.pollsPerRead < (1u << 20)) page.pollsPerRead *= 2;
  else if (since > 1.0 && page.pollsPerRead > 1) page.pollsPerRead /= 2;
  page.pollsUntilRead = page.pollsPerRead;
  page.lastRead = now;
  if (now < page.sliceEnd || !page.open) return;
  presentAndWaitFrame();
}

// A frame at a time: each animation frame runs the passes that fall due in
// it, then the page has its turn until the next one.
void waitForKeyUntil(int64_t deadline_ns) {
  while (!keybuf::waiting() && pace::wallNow_ns() < deadline_ns) {
    if (page.open)
      presentAndWaitFrame();
    else
      web_wait_key(int(std::min<int64_t>((deadline_ns - pace::wallNow_ns()) / 1000000, 3'600'000) + 1));
  }
}

// The page shows its own warning before the program starts.
bool acceptFlashing(const char*, double) { return true; }

bool openDisplay(const char*) {
  if (page.open) return true;
  web_show_graphics();
  page.scanout = settings().scanout;
  timeline::setWatched(true);
  page.open = true;
  page.presented = false;
  page.sliceEnd = 0;  // the first poll shows the finished picture
  page.turnFrame_ns = page.frameAt_ns = 0;
  return true;
}

void closeDisplay() {
  if (!page.open) return;
  // The state of the moment, whole, as the canvas's last frame: painted, and
  // the next frame begun, before the text screen takes its place.
  present(pace::wallNow_ns(), true);
  web_wait_frame();
  web_wait_frame();
  page.open = false;
  web_show_text();
}

}  // namespace host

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
  if (code >= 0) keybuf::push(uint16_t(code));
  return code;
}

// One key of pasted text, taken only when the buffer is empty: the page
// feeds a paste key by key as the program reads them, never overrunning it.
extern "C" EMSCRIPTEN_KEEPALIVE int whirl_pushKeyIfEmpty(int code) {
  if (keybuf::waiting()) return 0;
  keybuf::push(uint16_t(code));
  return 1;
}

// The Pause key and the page's pause control: the machine holds until the
// next key, or until resumed. The page calls these while the program waits.
extern "C" EMSCRIPTEN_KEEPALIVE void whirl_pause() { keybuf::pause(); }
extern "C" EMSCRIPTEN_KEEPALIVE void whirl_resume() { keybuf::resume(); }
extern "C" EMSCRIPTEN_KEEPALIVE int whirl_paused() { return keybuf::paused() ? 1 : 0; }

// The DAC's 256 entries (6-bit red, green, blue), for the page's checks.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* whirl_dac() { return &vga::dacRgb[0][0]; }
