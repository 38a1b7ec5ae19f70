// The terminal on standard output written to as a screen of its own: through
// a descriptor of its own that never blocks, in pieces cut before an escape
// sequence, on the alternate screen, which is left again on every exit path
// and while the program is stopped. For the terminal display and any other
// full-screen terminal output.
#pragma once

#include <cstddef>
#include <cstdint>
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
// many small pieces half drawn. Once output is held (an end or a stop) it
// stops at once; a frame cut short is then ended (cut_sequences.h) before what
// puts the terminal back, so that no sequence is left open.
void writeWhole(const std::string& bytes, int stall_ms);


// What puts back the terminal's state that its owners change: one string a
// layer, written in layer order on every exit path and on a stop (which
// disarms them), each once armed: kModeRestore, the display mode's own
// (kitty images deleted, mode 1070 and the register count, the palette),
// then kScreenRestore (the Linux console's clearing, say); after them the
// generic leave (synchronized output ended, the cursor shown, the alternate
// screen left where it was taken). A layer's string is whole escape sequences, each beginning
// with ESC (a string's own ST, ESC \, belongs to it), and it must stay as it
// is from the first arming on (a new string is set for a change). Each
// sequence goes out whole or not at all: for a terminal that has stopped
// reading, the end waits up to kLeaveWait_ms, then gives up, only ever
// between two sequences (one begun is given a little longer to finish).
// The owner arms the restores before it changes that state (again).
constexpr int kModeRestore = 0, kScreenRestore = 1, kRestoreLayers = 2;
constexpr int kLeaveWait_ms = 2000;
void setTerminalRestore(const std::string* bytes, int layer = kModeRestore);
void armTerminalRestore();

// Writes `data`, whole escape sequences as above, before `deadline_ns`
// (CLOCK_MONOTONIC): stops only where a sequence begins, giving one already
// begun up to `grace_ms` more. False when it gave up. Async-signal-safe.
bool writeSequencesBy(int fd, const char* data, size_t length, int64_t deadline_ns, int grace_ms);

// Takes the screen, cleared, the cursor hidden, and arranges for output to
// be held and the screen given back (the restores, then the cursor and,
// where taken, the alternate screen) on every exit path and while the
// program is stopped. After a stop it is taken again, and `onResume`
// called, before output goes on. Without `alternate` (a terminal that has
// no alternate screen) the user's own screen is drawn on.
void enterAlternateScreen(int stall_ms, void (*onResume)(), bool alternate = true);

// Nothing is to be written now: an exit is putting the screen back, or the
// program is stopped.
bool terminalOutputHeld();

}  // namespace posix
