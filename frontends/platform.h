// What the display driver (frontends/display.cpp) needs of the system beyond
// host/host.h. Each desktop host implements it once: frontends/posix/ for
// POSIX, frontends/windows/ for Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Running as a screensaver module: its window or nothing, no fallback.
bool screensaverRun();

// Wall-clock nanoseconds, for the launch times a script compares with its own.
int64_t wallClockNs();

// A line on standard error that never waits long on a stalled reader.
void writeErrorLine(const char* text, size_t length);

// Async-signal-safe: the mode set back to text clears the text screen, here
// the terminal the program was started from, when it is the foreground's.
void clearTextScreen();

// The display went away: `message` is reported at the end, exit code 1.
void noteDisplayLost(const std::string& message);

// The first-run warning is asked for (a window started from a menu entry,
// not as a screensaver) and this user has not yet accepted it.
bool warningWanted();
// Remembers, for this user, that the warning was accepted.
void rememberWarningAccepted();

// Parks the calling thread for good.
[[noreturn]] void waitForever();

// Ends the process at once, from wherever it is: the restore hooks, then
// `message` on standard error, then exit with `code`.
[[noreturn]] void finishNow(int code, const std::string& message);

}  // namespace platform
