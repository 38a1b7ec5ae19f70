#include "runtime/timing.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "host/host.h"
#include "machine/key_buffer.h"
#include "machine/scanout.h"
#include "machine/timeline.h"

// A batch's passes run up to a batch past their due times, and a frame shows
// the states due a scan-out latency before its present: they are published
// by then. Batches that end before a display's reads publish the states a
// read shows a while before it.
static_assert(kBatch_ns < kScanoutLatency_ns, "a batch is shorter than the scan-out latency");
static_assert(kBatchBeforeRead_ns < kScanoutLatency_ns, "a batch before a read publishes what it shows");

namespace {

std::optional<pace::Pacer> pacer;  // empty: no pace kept
double paceFactor = 0;             // the factor kept; 0 for none
int32_t passesPerStep = 0;         // the counted loop after each step

}  // namespace

void startPace(double factor) {
  paceFactor = factor;
  timeline::setPace(factor > 0 ? 1000 * factor : 0);
  if (factor > 0)
    pacer.emplace(factor);
  else
    pacer.reset();
}

void expectLoopPassesPerStep(int32_t passes) { passesPerStep = passes > 0 ? passes : 0; }

double colourCycle_s() {
  if (paceFactor <= 0) return 0;
  const double step_ps = double(pace::kRotationStep_ps) + double(passesPerStep) * double(pace::kLoopPass_ps);
  return 255 * step_ps / (1e12 * paceFactor);
}

void holdWhilePaused() {
  if (!keybuf::paused()) return;
  const int64_t from = pace::wallNow_ns();
  while (keybuf::paused()) host::waitForKey(-1);
  if (pacer) pacer->skip(pace::wallNow_ns() - from);
}

namespace {

// The DAC as it stands at `emulated`, with the wall time the pace has it due.
void publishAt(int64_t emulated) {
  timeline::publish(emulated, pacer ? pacer->dueOf(emulated) : timeline::kNoWallTime);
}

}  // namespace

void publishDac() { publishAt(pace::emulated_ps()); }

int64_t keepPace() {
  holdWhilePaused();
  const int64_t emulated = pace::emulated_ps();
  // Published before the wait, so that the display has it while the main
  // loop sleeps.
  publishAt(emulated);
  if (!pacer) return INT64_MAX;
  if (!timeline::watched())
    return pacer->keep(emulated, pace::wallNow_ns, host::waitForKeyUntil, keybuf::waiting, kUnwatchedBatch_ns);
  const timeline::PresentTimes reads = timeline::presentTimes();
  if (reads.interval_ns <= 0 || reads.next_ns < kBatchBeforeRead_ns)
    return pacer->keep(emulated, pace::wallNow_ns, host::waitForKeyUntil, keybuf::waiting, kBatch_ns);
  return pacer->keep(emulated, pace::wallNow_ns, host::waitForKeyUntil, keybuf::waiting,
                     std::max(kBatch_ns, reads.interval_ns), [&reads](int64_t due) {
                       return pace::batchEndBefore(due, reads.next_ns, reads.interval_ns, kBatchBeforeRead_ns);
                     });
}
