/*
 * Keeps the pass count and first-pass time that countPass updates, and turns them into one line on
 * standard error when the setting asks.
 */
#include "runtime/stats.h"

#include <cstdio>

#include "host/host.h"

namespace stats {

uint64_t passes = 0;
std::chrono::steady_clock::time_point firstPass;

void reportIfAsked() {
  if (!host::settings().stats) return;
  // With no pass counted, firstPass was never set, so 0 stands in for a span measured from the
  // clock's epoch.
  double seconds =
      passes ? std::chrono::duration<double>(std::chrono::steady_clock::now() - firstPass).count() : 0.0;
  char line[160];
  const auto count = static_cast<unsigned long long>(passes);
  // A rate needs time between passes: one pass, or none, has none to measure.
  int n = passes < 2 || !(seconds > 0)
              ? std::snprintf(line, sizeof line, "whirl: %llu main-loop pass%s in %.3f s (too few for a rate)\n",
                              count, passes == 1 ? "" : "es", seconds)
              : std::snprintf(line, sizeof line, "whirl: %llu main-loop passes in %.3f s (%.0f per second)\n",
                              count, seconds, double(passes) / seconds);
  host::writeError(line, size_t(n));
}

}  // namespace stats
