#include "runtime/timing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/host.h"

namespace {

std::optional<pace::Pacer> pacer;  // empty: no pace kept

}  // namespace

bool parsePace(const char* text, double& factor) {
  if (!text || !*text || std::strcmp(text, "period") == 0) {
    factor = 1;
    return true;
  }
  if (std::strcmp(text, "unlimited") == 0) {
    factor = 0;
    return true;
  }
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v) || !(v > 0)) return false;
  factor = v;
  return true;
}

void startPace(double factor) {
  if (factor > 0)
    pacer.emplace(factor);
  else
    pacer.reset();
}

void keepPace() {
  if (!pacer) return;
  if (int64_t until = pacer->waitUntil(pace::emulated_ps(), pace::wallNow_ns)) host::waitForKeyUntil(until);
}
