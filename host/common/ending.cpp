/*
 * Restore hooks sit in a fixed table, filled upwards and walked downwards, with atomics in place
 * of a lock. Separately, a mutex guards one message that, once set, turns the exit code into 1.
 */
#include "host/common/ending.h"

#include <atomic>
#include <mutex>

namespace ending {

namespace {

struct Hook {
  host::RestoreHook fn;
  bool signalSafe;
  std::atomic<bool> done;
};
constexpr int kMaxHooks = 16;
Hook hooks[kMaxHooks];
std::atomic<int> hookCount{0};

// Set by the display thread, read by the end.
struct LostDisplay {
  std::mutex lock;
  std::string message;  // empty while the display is there
};
LostDisplay lostDisplay;

}  // namespace

void addRestoreHook(host::RestoreHook hook, bool signalSafe) {
  int i = hookCount.load();
  if (i == kMaxHooks) return;
  hooks[i].fn = hook;
  hooks[i].signalSafe = signalSafe;
  hooks[i].done = false;
  // Published last, so a walk that interrupts this function does not see a half-filled entry.
  hookCount.store(i + 1);
}

void runRestoreHooks(bool signalSafeOnly) {
  for (int i = hookCount.load() - 1; i >= 0; --i) {
    Hook& h = hooks[i];
    if (signalSafeOnly && !h.signalSafe) continue;
    // Claimed before the call, so a nested walk cannot run the same hook twice. A hook skipped
    // above stays unclaimed for a later full run.
    if (h.done.exchange(true)) continue;
    h.fn();
  }
}

void noteLostDisplay(const std::string& message) {
  std::lock_guard<std::mutex> hold(lostDisplay.lock);
  lostDisplay.message = message;
}

int codeAfterLostDisplay(int code, std::string& message) {
  std::lock_guard<std::mutex> hold(lostDisplay.lock);
  if (lostDisplay.message.empty()) return code;
  message = lostDisplay.message;
  return 1;
}

}  // namespace ending
