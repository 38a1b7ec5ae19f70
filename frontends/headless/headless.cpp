// Shows nothing: for scripts, tests and benchmarks. Its display thread only
// waits to be told to stop.
#include "frontends/frontend.h"
#include "frontends/wake_wait.h"

namespace {

WakeWait& of(void* context) { return *static_cast<WakeWait*>(context); }

bool openHeadless(void*, const char*, int* frame_us) {
  *frame_us = 0;  // never presents
  return true;
}
void presentHeadless(void*, const Frame&) {}
void pollHeadless(void* context, int timeout_ms) { of(context).wait(timeout_ms); }
void wakeHeadless(void* context) { of(context).wake(); }

WakeWait headless;

}  // namespace

extern const Frontend kHeadlessFrontend{.name = "headless",
                                        .context = &headless,
                                        .open = openHeadless,
                                        .present = presentHeadless,
                                        .pollInput = pollHeadless,
                                        .wake = wakeHeadless,
                                        .wantsPixels = nullptr};
