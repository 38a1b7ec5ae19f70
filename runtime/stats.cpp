#include "runtime/stats.h"

#include <cstdio>

#include "host/host.h"

namespace stats {

uint64_t passes = 0;
std::chrono::steady_clock::time_point firstPass;

void reportIfAsked() {
  if (!host::settings().stats) return;
  double seconds =
      passes ? std::chrono::duration<double>(std::chrono::steady_clock::now() - firstPass).count() : 0.0;
  char line[160];
  int n = std::snprintf(line, sizeof line, "whirl: %llu main-loop passes in %.3f s (%.0f per second)\n",
                        static_cast<unsigned long long>(passes), seconds, seconds > 0 ? passes / seconds : 0.0);
  host::writeError(line, size_t(n));
}

}  // namespace stats
