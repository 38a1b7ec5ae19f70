// Input on the desktop: redirected standard input byte by byte, and waits
// that wake for a key from the window or the terminal reader.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/posix/input.h"
#include "machine/key_buffer.h"

namespace {

struct Input {
  int skipIf = -1;      // the byte skipInputByteIf asked to drop next, or -1
  int keyEvent = -1;    // eventfd made readable by every pushed key
};
Input input;

void signalKeyPushed() {
  uint64_t one = 1;
  ssize_t ignored = write(input.keyEvent, &one, sizeof one);
  (void)ignored;
}

}  // namespace

namespace posix {

void startKeyEvents() {
  if (input.keyEvent >= 0) return;
  input.keyEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (input.keyEvent >= 0) keybuf::setPushListener(signalKeyPushed);
}

}  // namespace posix

namespace host {

namespace {

// The next byte; -2 when it was the one to skip.
int readOrSkip() {
  unsigned char b;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    int skip = input.skipIf;
    input.skipIf = -1;
    return n == 1 ? (b == skip ? -2 : b) : -1;
  }
}

}  // namespace

int readInputByte() {
  int b;
  while ((b = readOrSkip()) == -2) {}
  return b;
}

void skipInputByteIf(int byte) { input.skipIf = byte; }

int waitInputByteOrKey() {
  for (;;) {
    if (keybuf::waiting()) return -2;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {input.keyEvent, POLLIN, 0}};
    int n = poll(fds, input.keyEvent >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) return readInputByte();
    if (n < 0) continue;
    if (fds[1].revents & POLLIN) {
      uint64_t drained;
      ssize_t ignored = read(input.keyEvent, &drained, sizeof drained);
      (void)ignored;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      int b = readOrSkip();
      if (b != -2) return b;
    }
  }
}

void waitForKey(int timeout_ms) { keybuf::waitFor(timeout_ms); }

void waitForKeyUntil(int64_t deadline_ns) { keybuf::waitUntil(deadline_ns); }

}  // namespace host
