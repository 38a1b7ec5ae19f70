// The desktop's display of the graphics mode: picks the front-end that
// WHIRL_DISPLAY names and runs it on a thread of its own, so that presenting
// frames and pumping window events never slow the program's main loop. It
// paces frames at the front-end's rate and reads screen memory and the DAC as
// they are at that moment. Those reads are not synchronised with the
// program's writes, by design, like a VGA's scan-out: at worst one frame
// shows a palette in the middle of a rotation step, and the main loop never
// waits.
#include <unistd.h>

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
#include "host/host.h"
#include "host/posix/io.h"
#include "host/posix/process.h"
#include "host/posix/screensaver.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace {

struct Display {
  std::thread thread;                  // runs the open front-end
  std::atomic<bool> stopRequested{false};
  const Frontend* active = nullptr;    // the open front-end, or null
  bool hooksAdded = false;             // the restore hooks are in place
  bool shown = false;                  // the graphics mode has been shown
  std::string failures;                // why front-ends could not be opened
  std::atomic<bool> lost{false};       // the connection to the display went away
  std::string lostWhy;                 // set before `lost`
};
Display display;

void displayLoop(const Frontend* frontend, const char* title, std::promise<bool> opened) {
  int frame_us = 0;
  if (!frontend->open(title, &frame_us)) {
    opened.set_value(false);
    return;
  }
  opened.set_value(true);
  std::vector<uint32_t> pixels(vga::kScreenBytes);
  using Clock = std::chrono::steady_clock;
  auto nextFrame = Clock::now();
  while (!display.stopRequested.load(std::memory_order_acquire)) {
    auto now = Clock::now();
    if (frame_us > 0 && now >= nextFrame) {
      convertScreen(pixels.data());
      frontend->present(pixels.data());
      nextFrame += std::chrono::microseconds(frame_us);
      now = Clock::now();
      if (nextFrame < now) nextFrame = now + std::chrono::microseconds(frame_us) / 4;
    }
    int wait_ms = 10;
    if (frame_us > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - now).count();
      wait_ms = int(left < 0 ? 0 : left > 10 ? 10 : left);
    }
    frontend->pollInput(wait_ms);
  }
  frontend->close();
}

}  // namespace

void noteOpenFailure(const char* frontend, const char* why) {
  if (!display.failures.empty()) display.failures += "; ";
  display.failures += std::string(frontend) + ": " + why;
}

void displayLost(const char* why) {
  display.lostWhy = why;
  display.lost.store(true);
  keybuf::push(keys::kEscape);  // as when the window is closed
  for (;;) pause();
}

namespace posix {

bool displayWasLost(std::string& message) {
  if (!display.lost.load()) return false;
  message = "whirl: " + display.lostWhy;
  return true;
}

}  // namespace posix

namespace {

// The front-end named by WHIRL_DISPLAY (unset: the window); null for an
// unknown name.
const Frontend* chosenFrontend() {
  const char* name = std::getenv("WHIRL_DISPLAY");
  if (!name || !*name || std::strcmp(name, "window") == 0) return &kWindowFrontend;
  if (std::strcmp(name, "terminal") == 0) return &kTerminalFrontend;
  if (std::strcmp(name, "headless") == 0) return &kHeadlessFrontend;
  return nullptr;
}

// What to open when the chosen front-end cannot be: the terminal, when
// WHIRL_DISPLAY is unset and standard output is one, and the program is no
// screensaver module; otherwise null.
const Frontend* fallbackFrontend() {
  if (posix::screensaverWindow()) return nullptr;  // its window or nothing
  const char* name = std::getenv("WHIRL_DISPLAY");
  if (!name || !*name) return &kTerminalFrontend;
  return nullptr;
}

bool openFrontend(const Frontend* frontend, const char* title) {
  if (frontend == &kHeadlessFrontend) {
    display.active = frontend;  // nothing to show, no thread needed
    return true;
  }
  display.stopRequested = false;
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

// Async-signal-safe: the mode set back to text clears the text screen, which
// here is the terminal the program was started from.
void clearTextScreen() {
  if (display.shown && posix::terminalTakesSequences() && posix::isForeground(STDOUT_FILENO)) {
    static const char kClear[] = "\x1b[H\x1b[2J";
    writeWithin(STDOUT_FILENO, kClear, sizeof kClear - 1, 200);
  }
}

}  // namespace

namespace host {

bool openDisplay(const char* title) {
  if (display.active) return true;
  const Frontend* frontend = chosenFrontend();
  if (!frontend) {
    std::fprintf(stderr, "whirl: WHIRL_DISPLAY=%s is not a display (use window, terminal or headless)\n",
                 std::getenv("WHIRL_DISPLAY"));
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
    // A display thread whose connection went away never comes back.
    if (display.lost.load()) {
      display.thread.detach();
    } else {
      display.thread.join();
    }
  }
  display.active = nullptr;
}

}  // namespace host
