// Shows nothing: for scripts, tests and benchmarks. Its display thread only
// waits to be told to stop.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "frontends/frontend.h"

namespace {

struct Headless {
  std::mutex lock;
  std::condition_variable woken;
  bool wakeRequested = false;
};
Headless& of(void* context) { return *static_cast<Headless*>(context); }

bool openHeadless(void*, const char*, int* frame_us) {
  *frame_us = 0;  // never presents
  return true;
}
void presentHeadless(void*, const uint32_t*) {}

// Waits until woken, or `timeout_ms` when not negative.
void pollHeadless(void* context, int timeout_ms) {
  Headless& headless = of(context);
  std::unique_lock<std::mutex> hold(headless.lock);
  auto woken = [&] { return headless.wakeRequested; };
  if (timeout_ms < 0) {
    headless.woken.wait(hold, woken);
  } else {
    headless.woken.wait_for(hold, std::chrono::milliseconds(timeout_ms), woken);
  }
  headless.wakeRequested = false;
}

void wakeHeadless(void* context) {
  Headless& headless = of(context);
  {
    std::lock_guard<std::mutex> hold(headless.lock);
    headless.wakeRequested = true;
  }
  headless.woken.notify_one();
}

Headless headless;

}  // namespace

const Frontend kHeadlessFrontend{"headless", &headless, openHeadless, presentHeadless, pollHeadless, wakeHeadless};
