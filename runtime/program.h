// Program start, end and the fatal-error report, as the programs see them.
#pragma once

#include <cstdint>

// Run-time error numbers and the addresses their reports show.
constexpr int16_t kErrorIllegalFunctionCall = 5;
constexpr int16_t kErrorOverflow = 6;
constexpr int16_t kErrorInputPastEnd = 62;  // has no text: "Unprintable error"

// Answers --help and --version (the usage text or the version, exit code 0,
// nothing else touched), refuses a bad setting, records the start state,
// installs the exit and signal handling, echoes NO87. `name` is the
// 8-character module name of error reports ("WHIRL1  "), `title` the
// window's ("WHIRL1", the command's name in capitals).
// `screensaverModule`: the program may run as a screensaver module, drawing
// into the screensaver's window and taking no keys, when one is named.
// `argc` and `argv` are main's; other arguments are ignored.
void startProgram(const char* name, const char* title, bool screensaverModule, int argc, const char* const* argv);

// Puts the start state back and exits with code 0.
[[noreturn]] void endProgram();

// Writes the report for `number`, pauses, puts the start state back and
// exits with code 255. `offset` is the failing statement's address.
[[noreturn]] void reportRuntimeError(int16_t number, uint16_t offset = 0);

// The pause after an error or a break: "Hit any key to return to system",
// only when neither standard input nor standard output is redirected (and
// not as a screensaver module, which has no keyboard).
void pauseAfterError();

// Ends the process with `code` after the screenshot and the restore of the
// start state. Every normal exit path ends here.
[[noreturn]] void finishProgram(int code);

// Fixed at start: whether standard input / output is something other than
// the terminal.
bool stdinRedirected();
bool stdoutRedirected();

// The program's window title ("WHIRL1").
const char* programTitle();
