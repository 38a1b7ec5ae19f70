// The terminal on standard output written to as a screen of its own: through
// a descriptor of its own that never blocks, in pieces cut before an escape
// sequence, on the alternate screen, which is left again on every exit path
// and while the program is stopped. For the terminal display and any other
// full-screen terminal output.
#pragma once

#include <cstddef>
#include <string>

namespace posix {

// Opens the descriptor, once: the terminal afresh, without blocking, so that
// a terminal which has stopped reading can stall neither a write nor an
// exit; standard output's own descriptor, shared with the shell, is left as
// it is. Until then (or when it cannot be had) writes go to standard output.
void openTerminalOutput();

// Async-signal-safe; false when the terminal is gone or has stalled for
// `stall_ms`.
bool writeToTerminal(const char* data, size_t length, int stall_ms);

// Writes `bytes` in pieces that end just before an escape sequence, so that
// an exit between two pieces never leaves half a sequence or character;
// stops between pieces once output is held.
void writeCutAtEscape(const std::string& bytes, int stall_ms);

// Shows the alternate screen, cleared, the cursor hidden, and arranges for it
// to be left on every exit path and while the program is stopped. After a
// stop it is shown again, and `onResume` called, before output goes on.
void enterAlternateScreen(int stall_ms, void (*onResume)());

// Nothing is to be written now: an exit is putting the screen back, or the
// program is stopped.
bool terminalOutputHeld();

}  // namespace posix
