// What starting and ending the process means where the programs run: the
// terminal and signals of the desktop (process_posix.cpp) or the browser page
// (web/process_web.cpp). process.cpp holds what both share and calls these.
#pragma once

#include <string>

namespace process_platform {

// Installs the exit handling and says whether standard input and standard
// output are something other than the console.
void start(bool& inputRedirected, bool& outputRedirected);

// Starts delivering console keys into the key buffer.
void startInput(bool inputRedirected);

// Last work before the start state is put back; returns the exit code,
// changed when that work failed, and sets `message` to say why.
int beforeRestore(int code, std::string& message);

// Ends the process; the start state has been put back.
[[noreturn]] void exit(int code);

}  // namespace process_platform

// Blocks on the calling thread every signal that ends the program through the
// restore hooks, so that they run on another thread (desktop only).
void blockExitSignalsOnThisThread();

// Runs every restore hook not yet run, newest first; from a signal handler
// only the signal-safe ones.
void runRestoreHooks(bool fromSignal);
