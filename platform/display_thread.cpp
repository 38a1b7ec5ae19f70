// Runs the open front-end on a thread of its own, so that presenting frames
// and pumping window events never slow the program's main loop: it paces
// frames at the front-end's rate and reads screen memory and the DAC as they
// are at that moment. Those reads are not synchronised with the program's
// writes, by design, like a VGA's scan-out: at worst one frame shows a palette
// in the middle of a rotation step, and the main loop never waits.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "platform/frame.h"
#include "platform/frontend.h"
#include "platform/process.h"

namespace {

std::thread displayThread;
std::atomic<bool> stopRequested{false};
const Frontend* active = nullptr;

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
  while (!stopRequested.load(std::memory_order_acquire)) {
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

const Frontend* chooseFrontend() {
  const char* name = std::getenv("WHIRL_DISPLAY");
  if (!name || !*name || std::strcmp(name, "window") == 0) return &kWindowFrontend;
  if (std::strcmp(name, "terminal") == 0) return &kTerminalFrontend;
  if (std::strcmp(name, "headless") == 0) return &kHeadlessFrontend;
  return nullptr;
}

const Frontend* fallbackFrontend() {
  const char* name = std::getenv("WHIRL_DISPLAY");
  if ((!name || !*name) && !stdoutRedirected()) return &kTerminalFrontend;
  return nullptr;
}

bool openDisplay(const Frontend* frontend, const char* title) {
  if (active) return true;
  if (frontend == &kHeadlessFrontend) {
    active = frontend;  // nothing to show, no thread needed
    return true;
  }
  stopRequested = false;
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  displayThread = std::thread(displayLoop, frontend, title, std::move(opened));
  if (!result.get()) {
    displayThread.join();
    return false;
  }
  active = frontend;
  return true;
}

void closeDisplay() {
  if (!active) return;
  if (displayThread.joinable()) {
    stopRequested = true;
    displayThread.join();
  }
  active = nullptr;
}
