// Fuzzes parseLong: no crash or undefined behaviour on any line, blanks
// around a line never change the outcome, and plain decimal and hex lines
// agree with the C library's conversions.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/number.h"

using console::ParseResult;
using console::ParseStatus;

namespace {

void check(bool ok, const char* what, std::string_view line) {
  if (ok) return;
  std::fprintf(stderr, "parseLong: %s for \"%.*s\"\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

bool same(ParseResult a, ParseResult b) {
  return a.status == b.status && (a.status != ParseStatus::Ok || a.value == b.value);
}

bool allOf(std::string_view s, const char* set) {
  return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
}

// Lines of the form -?[0-9]{1,18} are exact integers.
void checkPlainDecimal(std::string_view line, ParseResult r) {
  std::string_view digits = line.substr(!line.empty() && line[0] == '-' ? 1 : 0);
  if (digits.size() > 18 || !allOf(digits, "0123456789")) return;
  long long v = std::strtoll(std::string(line).c_str(), nullptr, 10);
  if (v < INT32_MIN || v > INT32_MAX) {
    check(r.status == ParseStatus::Overflow, "out-of-range integer not Overflow", line);
  } else {
    check(r.status == ParseStatus::Ok && r.value == v, "integer misread", line);
  }
}

// Lines of the form &H[0-9A-F]{1,8} are 16-bit signed when they fit 16 bits.
void checkPlainHex(std::string_view line, ParseResult r) {
  if (line.size() < 3 || line.size() > 10 || line.substr(0, 2) != "&H" ||
      !allOf(line.substr(2), "0123456789ABCDEF")) {
    return;
  }
  unsigned long v = std::strtoul(std::string(line.substr(2)).c_str(), nullptr, 16);
  int32_t want = v <= 0xFFFF ? static_cast<int16_t>(v) : static_cast<int32_t>(static_cast<uint32_t>(v));
  check(r.status == ParseStatus::Ok && r.value == want, "hex misread", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  ParseResult r = console::parseLong(line);
  check(r.status == ParseStatus::Ok || r.status == ParseStatus::Overflow ||
            r.status == ParseStatus::TypeMismatch || r.status == ParseStatus::TrailingText,
        "unknown status", line);
  const char* message = console::parseMessage(r.status);
  check((message != nullptr) == (r.status == ParseStatus::Overflow || r.status == ParseStatus::TypeMismatch),
        "message mismatch", line);

  std::string padded = " " + std::string(line) + " ";
  check(same(console::parseLong(padded), r), "surrounding blanks changed the result", line);

  checkPlainDecimal(line, r);
  checkPlainHex(line, r);
  return 0;
}
