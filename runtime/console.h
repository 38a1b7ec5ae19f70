// The text console of WHIRL1B: line output and number input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

// Writes the text, then a line end.
void printLine(std::string_view text);

// "? ", an edited line, converted; asks again until the line converts.
int32_t inputLong();

namespace console {

// The next key code, or -1 when the input has ended.
using NextKey = int (*)();

// Keys from the keyboard buffer, or built from the bytes of a redirected
// standard input (CR, LF and CR LF each give one Enter).
int nextKeyboardKey();
int nextInputKey();

// The same operations on a given screen and key source. With `live` the line
// is shown and edited in place as keys arrive (the screen must be editable);
// otherwise it is written once, when accepted. Ctrl-C and Ctrl-Break end the
// program; the end of the input ends it with a run-time error.
void printLine(const host::TextScreen& screen, std::string_view text);
std::string editLine(const host::TextScreen& screen, NextKey next, bool live);
int32_t inputLong(const host::TextScreen& screen, NextKey next, bool live);

}  // namespace console
