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

// Writes `bytes` (a frame) in as few writes as the terminal takes, so that
// it reads the frame whole where it can: xterm shows a frame written in
// many small pieces half drawn. Once output is held it stops at the next
// escape sequence, so that what puts the screen back never lands inside a
// sequence or a character.
void writeWhole(const std::string& bytes, int stall_ms);

// What puts back the rest of the terminal's state that its owner changes
// (its palette, say): written, once armed, just before the alternate screen
// is left, on every exit path and on a stop, which disarms it; the owner
// arms it again before it changes that state again. `bytes` must stay as
// they are from the first arming on.
void setTerminalRestore(const std::string* bytes);
void armTerminalRestore();

// Takes the screen, cleared, the cursor hidden, and arranges for output to
// be held and the screen given back (the owner's restore, then the cursor
// and, where taken, the alternate screen) on every exit path and while the
// program is stopped. After a stop it is taken again, and `onResume`
// called, before output goes on. Without `alternate` (a terminal that has
// no alternate screen) the user's own screen is drawn on.
void enterAlternateScreen(int stall_ms, void (*onResume)(), bool alternate = true);

// Nothing is to be written now: an exit is putting the screen back, or the
// program is stopped.
bool terminalOutputHeld();

}  // namespace posix
