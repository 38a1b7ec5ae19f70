// What the desktop's own pieces (front-ends, terminal) need of its process
// handling, beyond the seam in host/host.h.
#pragma once

namespace posix {

// Fixed at start: standard output is a terminal.
bool stdoutIsTerminal();

// Blocks on the calling thread every signal that ends the program through the
// restore hooks, so that they run on another thread.
void blockExitSignalsOnThisThread();

}  // namespace posix
