// Writes to descriptors that may belong to a terminal.
#pragma once

#include <cstddef>

namespace posix {

// Writes all of `data` unless no byte could go out for `stall_ms` (never
// giving up when negative): then false, so that a terminal which has stopped
// reading (a stalled connection) cannot hang the program. Async-signal-safe.
bool writeWithin(int fd, const char* data, size_t length, int stall_ms);

// Writes all of `data`, however long it takes; false when the descriptor fails.
inline bool writeAll(int fd, const char* data, size_t length) { return writeWithin(fd, data, length, -1); }

}  // namespace posix
