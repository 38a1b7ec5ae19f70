// The text console of WHIRL1B: line output and number input.
#pragma once

#include <cstdint>
#include <string_view>

// Writes the text, then a line end.
void printLine(std::string_view text);

// "? ", an edited line, converted; asks again until the line converts.
int32_t inputLong();
