// Shows nothing: for scripts, tests and benchmarks.
#include <chrono>
#include <thread>

#include "frontends/frontend.h"

namespace {

bool openHeadless(const char*, int* frame_us) {
  *frame_us = 0;  // never presents
  return true;
}
void presentHeadless(const uint32_t*) {}
void pollHeadless(int timeout_ms) { std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms)); }

}  // namespace

const Frontend kHeadlessFrontend{"headless", openHeadless, presentHeadless, pollHeadless, nullptr};
