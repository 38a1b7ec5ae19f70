// A wait between frames that another thread can end at once: for the
// front-ends whose input comes from elsewhere (the terminal reader) or not
// at all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class WakeWait {
 public:
  // Waits until woken, or for `timeout_ms` when not negative.
  void wait(int timeout_ms) {
    std::unique_lock<std::mutex> hold(lock_);
    auto woken = [this] { return wakeRequested_; };
    if (timeout_ms < 0) {
      signal_.wait(hold, woken);
    } else {
      signal_.wait_for(hold, std::chrono::milliseconds(timeout_ms), woken);
    }
    wakeRequested_ = false;
  }

  // From any thread: ends the wait now, or the next one at once.
  void wake() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      wakeRequested_ = true;
    }
    signal_.notify_one();
  }

 private:
  std::mutex lock_;
  std::condition_variable signal_;
  bool wakeRequested_ = false;
};
