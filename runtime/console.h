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

// The next key code, or -1 when the input has ended, or one of these when
// the screen changed under the line being edited.
using NextKey = int (*)();
constexpr int kKeyResized = -2;  // the screen has a new width: lay the line out again
constexpr int kKeyResumed = -3;  // the program was stopped and continued: show the line afresh

// Keys from the keyboard buffer (and the text screen's changes), or built
// from the bytes of a redirected standard input, as UTF-8 (CR, LF and CR LF
// each give one Enter, a CR at once).
int nextKeyboardKey();
int nextInputKey();

// The same operations on a given screen and key source. With `live` the line
// is shown and edited in place as keys arrive (the screen must be editable);
// otherwise it is written once, when accepted. Ctrl-C and Ctrl-Break end the
// program; the end of the input ends it with a run-time error. `prompt` is
// what stands before the line on its row, written again when the line is
// shown afresh.
void printLine(const host::TextScreen& screen, std::string_view text);
std::string editLine(const host::TextScreen& screen, NextKey next, bool live, std::string_view prompt = "");
int32_t inputLong(const host::TextScreen& screen, NextKey next, bool live);

}  // namespace console
