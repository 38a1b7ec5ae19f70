#include "platform/keyboard.h"

#include <poll.h>
#ifndef __EMSCRIPTEN__
#include <sys/eventfd.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/process.h"
#ifdef __EMSCRIPTEN__
#include "web/platform_web.h"
#endif

namespace keyboard_detail {
std::atomic<uint32_t> keyCount{0};
}

namespace {

using keyboard_detail::keyCount;

// Like the BIOS's type-ahead buffer, a little larger.
constexpr uint32_t kBufferSize = 32;
uint16_t buffer[kBufferSize];
uint32_t head = 0;  // next to read
std::mutex bufferMutex;
std::condition_variable keyArrived;
std::condition_variable roomFreed;

// Becomes readable whenever a key is pushed, so a wait on redirected input
// can also wake for a key from a window.
int keyEventFd() {
#ifdef __EMSCRIPTEN__
  return -1;  // the browser has neither eventfd nor redirected input to wait on
#else
  static int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
#endif
}

int pushedBack = -1;

}  // namespace

bool stringEquals(const KeyString& a, const KeyString& b) {
  if (a.length != b.length) return false;
  for (int i = 0; i < a.length; ++i)
    if (a.bytes[i] != b.bytes[i]) return false;
  return true;
}

KeyString keyStringFromCode(uint16_t code) {
  uint8_t ch = code & 0xFF;
  KeyString s;
  if (ch == 0x00 || ch == 0xE0) {
    s.length = 2;
    s.bytes[0] = 0;
    s.bytes[1] = uint8_t(code >> 8);
  } else {
    s.length = 1;
    s.bytes[0] = ch;
  }
  return s;
}

static void push(uint16_t code, bool waitForRoom) {
  {
    std::unique_lock<std::mutex> lock(bufferMutex);
    if (waitForRoom)
      roomFreed.wait(lock, [] { return keyCount.load(std::memory_order_relaxed) < kBufferSize; });
    uint32_t count = keyCount.load(std::memory_order_relaxed);
    if (count == kBufferSize) return;  // full: the key is lost, as on the PC
    buffer[(head + count) % kBufferSize] = code;
    keyCount.store(count + 1, std::memory_order_release);
  }
  keyArrived.notify_all();
  uint64_t one = 1;
  ssize_t ignored = write(keyEventFd(), &one, sizeof one);
  (void)ignored;
}

void pushKey(uint16_t code) { push(code, false); }
void pushKeyWaiting(uint16_t code) { push(code, true); }

bool keyWaiting() { return keyCount.load(std::memory_order_acquire) != 0; }

static uint16_t takeLocked() {
  uint16_t code = buffer[head];
  head = (head + 1) % kBufferSize;
  keyCount.store(keyCount.load(std::memory_order_relaxed) - 1, std::memory_order_release);
  roomFreed.notify_all();
  return code;
}

uint16_t readKey() {
#ifdef __EMSCRIPTEN__
  while (!keyWaiting()) webWaitForKey(-1);  // one thread: the page pushes keys while this waits
#endif
  std::unique_lock<std::mutex> lock(bufferMutex);
  keyArrived.wait(lock, [] { return keyCount.load(std::memory_order_relaxed) != 0; });
  return takeLocked();
}

bool readKeyFor(uint16_t& code, int timeout_ms) {
#ifdef __EMSCRIPTEN__
  webWaitForKey(timeout_ms);
  if (!keyWaiting()) return false;
#endif
  std::unique_lock<std::mutex> lock(bufferMutex);
  if (!keyArrived.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [] { return keyCount.load(std::memory_order_relaxed) != 0; }))
    return false;
  code = takeLocked();
  return true;
}

void flushKeys() {
  std::lock_guard<std::mutex> lock(bufferMutex);
  head = 0;
  keyCount.store(0, std::memory_order_release);
  roomFreed.notify_all();
}

int readInputByte() {
  if (pushedBack >= 0) {
    int b = pushedBack;
    pushedBack = -1;
    return b;
  }
  unsigned char b;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &b, 1);
    if (n == 1) return b;
    if (n == 0) return -1;
    if (errno != EINTR) return -1;
  }
}

void unreadInputByte(int byte) { pushedBack = byte; }

// Waits for a byte of redirected input or a pushed key, whichever comes first.
// Returns the byte, -1 at the end of the input, -2 when a key is waiting.
static int waitInputByteOrKey() {
  if (pushedBack >= 0) return readInputByte();
  for (;;) {
    if (keyWaiting()) return -2;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {keyEventFd(), POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno != EINTR) return readInputByte();
    if (fds[1].revents & POLLIN) {
      uint64_t drained;
      ssize_t ignored = read(keyEventFd(), &drained, sizeof drained);
      (void)ignored;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return readInputByte();
  }
}

namespace keyboard_detail {
uint64_t pollCount = 0;
std::chrono::steady_clock::time_point firstPoll;
}

KeyString pollKey() {
#ifdef __EMSCRIPTEN__
  webPollHook();  // about once per animation frame: present, and let the page run
#endif
  // Counted for WHIRL_STATS: one increment and a rarely taken branch a pass.
  if (keyboard_detail::pollCount++ == 0) keyboard_detail::firstPoll = std::chrono::steady_clock::now();
  if (stdinRedirected()) {
    int b = waitInputByteOrKey();
    if (b == -1) endProgram();
    if (b >= 0) {
      KeyString s;
      s.length = 1;
      s.bytes[0] = uint8_t(b);
      return s;
    }
    return keyStringFromCode(readKey());
  }
  // The usual case costs one load: keys arrive from other threads.
  if (keyCount.load(std::memory_order_relaxed) == 0) return kEmptyString;
  return keyStringFromCode(readKey());
}
