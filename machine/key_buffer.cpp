#include "machine/key_buffer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace keybuf {

std::atomic<uint32_t> count{0};
std::atomic<bool> held{false};

namespace {

// Like the BIOS's buffer, a little larger.
constexpr uint32_t kSize = 32;

struct Buffer {
  uint16_t codes[kSize];            // a ring of `count` keys from `head`
  int64_t arrivals[kSize];          // when each came (steady clock ns)
  uint32_t head = 0;                // next to take
  std::mutex mutex;                 // guards codes, head and changes of count
  std::condition_variable arrived;  // a key was pushed
  std::condition_variable freed;    // room was made
  PushListener listener = nullptr;  // told of every push
  uint32_t holdsEnded = 0;          // pauses ended so far; `held` and it change under mutex
};
Buffer buffer;

// With the mutex held: the key that ends a hold is swallowed.
void endHold() {
  held.store(false, std::memory_order_release);
  ++buffer.holdsEnded;
}

// `throughHold`: a key that ends a hold is stored all the same.
void pushCode(uint16_t code, bool waitForRoom, bool throughHold = false) {
  {
    std::unique_lock<std::mutex> lock(buffer.mutex);
    const bool swallowed = held.load(std::memory_order_relaxed) && !throughHold;
    if (held.load(std::memory_order_relaxed)) endHold();
    if (!swallowed) {
      if (waitForRoom) buffer.freed.wait(lock, [] { return count.load(std::memory_order_relaxed) < kSize; });
      uint32_t n = count.load(std::memory_order_relaxed);
      if (n == kSize) return;  // full: the key is lost, as on the PC
      buffer.codes[(buffer.head + n) % kSize] = code;
      buffer.arrivals[(buffer.head + n) % kSize] =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      count.store(n + 1, std::memory_order_release);
    }
  }
  buffer.arrived.notify_all();
  if (buffer.listener) buffer.listener();
}

}  // namespace

void push(uint16_t code) { pushCode(code, false); }
void pushWaiting(uint16_t code) { pushCode(code, true); }
void pushEnding(uint16_t code) { pushCode(code, false, true); }

bool take(uint16_t& code) {
  std::lock_guard<std::mutex> lock(buffer.mutex);
  uint32_t n = count.load(std::memory_order_relaxed);
  if (n == 0) return false;
  code = buffer.codes[buffer.head];
  buffer.head = (buffer.head + 1) % kSize;
  count.store(n - 1, std::memory_order_release);
  buffer.freed.notify_all();
  return true;
}

bool arrivedBy(int64_t time_ns) {
  std::lock_guard<std::mutex> lock(buffer.mutex);
  return count.load(std::memory_order_relaxed) != 0 && buffer.arrivals[buffer.head] <= time_ns;
}

namespace {

// A key is waiting, or a hold that was on when the wait began has ended.
auto keyOrHoldEnded() {
  return [ended = buffer.holdsEnded, wasHeld = held.load(std::memory_order_relaxed)] {
    return count.load(std::memory_order_relaxed) != 0 || (wasHeld && buffer.holdsEnded != ended);
  };
}

}  // namespace

bool waitFor(int timeout_ms) {
  std::unique_lock<std::mutex> lock(buffer.mutex);
  auto some = keyOrHoldEnded();
  if (timeout_ms < 0) {
    buffer.arrived.wait(lock, some);
    return true;
  }
  return buffer.arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms), some);
}

bool waitUntil(int64_t deadline_ns) {
  std::unique_lock<std::mutex> lock(buffer.mutex);
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadline_ns)};
  return buffer.arrived.wait_until(lock, deadline, keyOrHoldEnded());
}

void flush() {
  std::lock_guard<std::mutex> lock(buffer.mutex);
  buffer.head = 0;
  count.store(0, std::memory_order_release);
  buffer.freed.notify_all();
}

void pause() {
  std::lock_guard<std::mutex> lock(buffer.mutex);
  held.store(true, std::memory_order_release);
}

void resume() {
  {
    std::lock_guard<std::mutex> lock(buffer.mutex);
    if (!held.load(std::memory_order_relaxed)) return;
    endHold();
  }
  buffer.arrived.notify_all();
  if (buffer.listener) buffer.listener();
}

void setPushListener(PushListener listener) { buffer.listener = listener; }

}  // namespace keybuf
