// The desktop's display of the graphics mode: picks the front-end that
// WHIRL_DISPLAY names and runs it on a thread of its own, so that presenting
// frames and pumping window events never slow the program's main loop. It
// paces frames at the front-end's rate and reads screen memory and the DAC as
// they are at that moment. Those reads are not synchronised with the
// program's writes, by design, like a VGA's scan-out: at worst one frame
// shows a palette in the middle of a rotation step, and the main loop never
// waits.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/platform.h"
#include "host/host.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace {

struct Display {
  std::thread thread;                  // runs the open front-end
  std::thread::id threadId;            // that thread, once it runs
  std::atomic<bool> stopRequested{false};
  // Set at the program's first key poll: the picture is drawn by then, so
  // the first frame shown is the rings, never the mode set's black screen.
  std::atomic<bool> pictureReady{false};
  const Frontend* active = nullptr;    // the open front-end, or null
  bool hooksAdded = false;             // the restore hooks are in place
  bool shown = false;                  // the graphics mode has been shown
  std::string failures;                // why front-ends could not be opened
  std::atomic<bool> opened{false};     // the front-end's open succeeded
  std::string detail;                  // how the open front-end shows the picture
  std::atomic<bool> lost{false};       // the connection to the display went away
  std::string lostWhy;                 // set before `lost`
};
Display display;

// When the display opened and showed its first frame, for WHIRL_STATS: wall
// clock nanoseconds, so that a script can take them from its own launch time.
struct LaunchTimes {
  std::atomic<int64_t> opened{0}, firstFrame{0};
};
LaunchTimes launch;

void reportLaunchIfAsked() {
  if (!host::settings().stats || !launch.opened) return;
  char line[200];
  int n = std::snprintf(line, sizeof line, "whirl: display opened at %lld ns, first frame at %lld ns%s%s\n",
                        (long long)launch.opened.load(), (long long)launch.firstFrame.load(),
                        display.detail.empty() ? "" : "; ", display.detail.c_str());
  platform::writeErrorLine(line, size_t(n));
}

void displayLoop(const Frontend* frontend, const char* title, std::promise<bool> opened) {
  display.threadId = std::this_thread::get_id();
  int frame_us = 0;
  if (!frontend->open(frontend->context, title, &frame_us)) {
    opened.set_value(false);
    return;
  }
  if (frame_us > 0) launch.opened = platform::wallClockNs();  // one that shows frames
  display.opened.store(true);
  opened.set_value(true);
  std::vector<uint32_t> pixels(vga::kScreenBytes);
  using Clock = std::chrono::steady_clock;
  auto nextFrame = Clock::now();
  while (!display.stopRequested.load(std::memory_order_acquire)) {
    auto now = Clock::now();
    const bool ready = display.pictureReady.load(std::memory_order_acquire);
    if (frame_us > 0 && ready && now >= nextFrame) {
      convertScreen(pixels.data());
      frontend->present(frontend->context, pixels.data());
      if (!launch.firstFrame) launch.firstFrame = platform::wallClockNs();
      nextFrame += std::chrono::microseconds(frame_us);
      now = Clock::now();
      if (nextFrame < now) nextFrame = now + std::chrono::microseconds(frame_us) / 4;
    }
    int wait_ms = frame_us > 0 ? 10 : -1;  // nothing to present: wait to be woken
    if (frame_us > 0 && ready) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - now).count();
      wait_ms = int(left < 0 ? 0 : left > 10 ? 10 : left);
    }
    frontend->pollInput(frontend->context, wait_ms);
  }
}

}  // namespace

void noteOpenFailure(const char* frontend, const char* why) {
  if (!display.failures.empty()) display.failures += "; ";
  display.failures += std::string(frontend) + ": " + why;
}

void noteDisplayDetail(const char* detail) { display.detail = detail; }

void displayLost(const char* why) {
  display.lostWhy = why;
  display.lost.store(true);
  // Found by another thread (the end's own wake-up of the display, say),
  // there is no main loop left to see a key: the program ends here.
  if (std::this_thread::get_id() != display.threadId) platform::finishNow(1, "whirl: " + display.lostWhy);
  // Lost while opening, it is only why this front-end could not be had.
  if (display.opened.load()) platform::noteDisplayLost("whirl: " + display.lostWhy);
  keybuf::push(keys::kEscape);  // as when the window is closed
  platform::waitForever();
}

namespace {

// The front-end named by WHIRL_DISPLAY (unset: the window); null for an
// unknown name.
const Frontend* chosenFrontend() {
  const char* name = platform::chosenDisplay();
  if (!name || !*name || std::strcmp(name, "window") == 0) return &kWindowFrontend;
  if (std::strcmp(name, "terminal") == 0) return &kTerminalFrontend;
  if (std::strcmp(name, "headless") == 0) return &kHeadlessFrontend;
  return nullptr;
}

// What to open when the chosen front-end cannot be: the terminal, when
// WHIRL_DISPLAY is unset and standard output is one, and the program is no
// screensaver module; otherwise null.
const Frontend* fallbackFrontend() {
  if (platform::screensaverRun()) return nullptr;  // its window or nothing
  const char* name = platform::chosenDisplay();
  if (!name || !*name) return &kTerminalFrontend;
  return nullptr;
}

bool openFrontend(const Frontend* frontend, const char* title) {
  display.stopRequested = false;
  display.opened = false;
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  display.thread = std::thread(displayLoop, frontend, title, std::move(opened));
  // A connection lost while opening parks the display thread for good.
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (display.lost.load()) {
      display.thread.detach();
      display.lost.store(false);
      noteOpenFailure(frontend->name, display.lostWhy.c_str());
      return false;
    }
  }
  if (!result.get()) {
    display.thread.join();
    return false;
  }
  display.active = frontend;
  return true;
}

// Async-signal-safe: the mode set back to text clears the text screen.
void clearTextScreen() {
  if (display.shown) platform::clearTextScreen();
}

}  // namespace

namespace host {

bool openDisplay(const char* title) {
  if (display.active) return true;
  const Frontend* frontend = chosenFrontend();
  if (!frontend) {
    std::fprintf(stderr, "whirl: WHIRL_DISPLAY=%s is not a display (use window, terminal or headless)\n",
                 host::printable(platform::chosenDisplay()).c_str());
  }
  // Hook order matters: hooks run newest first, so on a normal end the
  // display closes first, then whatever the front-end put back on its own,
  // and the text screen is cleared last.
  if (!display.hooksAdded) addRestoreHook(clearTextScreen, true);
  // No window to be had: the terminal, when the program runs in one.
  bool opened = frontend && openFrontend(frontend, title);
  if (!opened && frontend) {
    if (const Frontend* fallback = fallbackFrontend()) opened = openFrontend(fallback, title);
  }
  if (!opened) {
    // One line of reason before the report.
    if (frontend && !display.failures.empty()) std::fprintf(stderr, "whirl: no display: %s\n", display.failures.c_str());
    return false;
  }
  if (!display.hooksAdded) addRestoreHook(closeDisplay, false);
  display.hooksAdded = true;
  display.shown = true;
  return true;
}

void closeDisplay() {
  if (!display.active) return;
  if (display.thread.joinable()) {
    display.stopRequested = true;
    if (display.active->wake && !display.lost.load()) display.active->wake(display.active->context);
    // Left to the process's end, which comes next: waiting for it to finish
    // a frame (or for one whose connection went away) would only delay it.
    display.thread.detach();
  }
  display.active = nullptr;
  reportLaunchIfAsked();
}

void keyPolled() {
  // One load a pass once the first frame is allowed.
  if (display.pictureReady.load(std::memory_order_relaxed)) return;
  display.pictureReady.store(true, std::memory_order_release);
  if (display.active && display.active->wake) display.active->wake(display.active->context);
}

}  // namespace host
