/*
 * Sends a buffer out in as many partial writes as it takes, polling before each.
 */
#include "host/posix/io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace posix {

bool writeWithin(int fd, const char* data, size_t length, int stall_ms) {
  while (length > 0) {
    pollfd ready{fd, POLLOUT, 0};
    // The limit starts afresh each round: it bounds one stall, not the whole write.
    int r = poll(&ready, 1, stall_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = write(fd, data, length);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    length -= size_t(n);
  }
  return true;
}

}  // namespace posix
