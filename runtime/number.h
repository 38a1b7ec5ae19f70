// Conversion of a typed console line into a 32-bit whole number.
//
// Accepted forms: an optionally signed decimal with at most one point and an
// optional E/D exponent (blanks inside it are ignored), or &H hexadecimal,
// &O / & octal; then at most one type suffix ! # % &, then only blanks.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

enum class ParseStatus {
  Ok,
  Overflow,      // outside the 32-bit range, or beyond double range
  TypeMismatch,  // a % or & suffix on a number that does not fit it
  TrailingText,  // something other than blanks follows the number
};

struct ParseResult {
  ParseStatus status;
  int32_t value;  // meaningful only when status is Ok
};

ParseResult parseLong(std::string_view line);

// The message shown before "Redo from start": "Overflow", "Type mismatch",
// or nullptr when there is none (Ok, TrailingText).
const char* parseMessage(ParseStatus status);

}  // namespace console
