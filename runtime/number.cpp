#include "runtime/number.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/rounding.h"

namespace console {
namespace {

constexpr size_t kSignificantDigits = 19;
// Any decimal exponent beyond this already puts a 19-digit mantissa far
// outside double range, so exponents are saturated here to stay in int64.
constexpr int64_t kExponentLimit = 1'000'000;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Inside a decimal number carriage returns are skipped as well.
bool isInnerBlank(char c) { return isBlank(c) || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSuffix(char c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

int64_t saturate(int64_t v) {
  return v > kExponentLimit ? kExponentLimit : v < -kExponentLimit ? -kExponentLimit : v;
}

struct Outcome {
  ParseStatus status;
  int32_t value;
  size_t end;  // index just past the number and its suffix
};

Outcome fail(ParseStatus status, size_t end) { return {status, 0, end}; }

bool fitsSuffix(char suffix, int64_t v) {
  if (suffix == '%') return v >= -32768 && v <= 32767;
  if (suffix == '&') return v >= INT32_MIN && v <= INT32_MAX;
  return true;
}

// &H hex, &O octal or & octal, starting at the ampersand. No blanks inside.
Outcome parseRadix(std::string_view s, size_t pos) {
  ++pos;  // the ampersand
  unsigned base = 8;
  if (pos < s.size() && (s[pos] == 'H' || s[pos] == 'h')) {
    base = 16;
    ++pos;
  } else if (pos < s.size() && (s[pos] == 'O' || s[pos] == 'o')) {
    ++pos;
  }
  uint64_t v = 0;
  bool tooWide = false;
  while (pos < s.size() && digitValue(s[pos]) < static_cast<int>(base)) {
    v = v * base + static_cast<unsigned>(digitValue(s[pos]));
    if (v > 0xFFFFFFFFu) {
      tooWide = true;
      v &= 0xFFFFFFFFu;  // keep scanning digits without overflowing v
    }
    ++pos;
  }
  char suffix = 0;
  if (pos < s.size() && isSuffix(s[pos])) suffix = s[pos++];
  if (tooWide) return fail(ParseStatus::Overflow, pos);

  // A value that fits 16 bits is a 16-bit signed number unless marked long.
  int64_t value = (v >> 16) == 0 && suffix != '&'
                      ? static_cast<int16_t>(static_cast<uint16_t>(v))
                      : static_cast<int32_t>(static_cast<uint32_t>(v));
  if (!fitsSuffix(suffix, value)) return fail(ParseStatus::TypeMismatch, pos);
  return {ParseStatus::Ok, static_cast<int32_t>(value), pos};
}

// Decimal number starting at a sign, digit or point.
Outcome parseDecimal(std::string_view s, size_t pos) {
  // Index of the next character of the number, skipping inner blanks.
  auto next = [&]() {
    size_t p = pos;
    while (p < s.size() && isInnerBlank(s[p])) ++p;
    return p;
  };
  auto at = [&](size_t p) { return p < s.size() ? s[p] : '\0'; };

  bool negative = false;
  if (s[pos] == '+' || s[pos] == '-') negative = s[pos++] == '-';

  std::string sig;     // the first 19 significant digits
  int64_t scale = 0;   // value = sig * 10^(scale + exponent)
  uint64_t whole = 0;  // exact integer part, saturated just above 2^31
  bool point = false, hasExponent = false;
  int64_t exponent = 0;

  for (size_t p = next(); isDigit(at(p)) || (at(p) == '.' && !point); p = next()) {
    char c = s[p];
    pos = p + 1;
    if (c == '.') {
      point = true;
      continue;
    }
    if (!point) whole = std::min<uint64_t>(whole * 10 + (c - '0'), 1ull << 32);
    if (sig.empty() && c == '0') {
      if (point) --scale;  // zeros between the point and the first digit
    } else if (sig.size() < kSignificantDigits) {
      sig += c;
      if (point) --scale;
    } else if (!point) {
      ++scale;  // uncounted integer digits still give magnitude
    }
  }

  size_t p = next();
  if (char c = at(p); c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    hasExponent = true;
    pos = p + 1;
    bool expNegative = false;
    p = next();
    if (at(p) == '+' || at(p) == '-') {
      expNegative = at(p) == '-';
      pos = p + 1;
    }
    for (p = next(); isDigit(at(p)); p = next()) {
      exponent = saturate(exponent * 10 + (s[p] - '0'));
      pos = p + 1;
    }
    if (expNegative) exponent = -exponent;
  }

  char suffix = 0;
  p = next();
  if (isSuffix(at(p))) {
    suffix = s[p];
    pos = p + 1;
  }

  bool isWhole = !point && !hasExponent;
  int64_t exact = negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
  bool exactFits = isWhole && exact >= INT32_MIN && exact <= INT32_MAX;
  if (suffix == '%' || suffix == '&') {
    if (!exactFits || !fitsSuffix(suffix, exact)) return fail(ParseStatus::TypeMismatch, pos);
  }
  if (exactFits) return {ParseStatus::Ok, static_cast<int32_t>(exact), pos};

  double d = 0.0;
  if (!sig.empty()) {
    // strtod rounds correctly; the text has no decimal point, so the locale
    // does not matter.
    std::string text = sig + "e" + std::to_string(saturate(scale + exponent));
    d = std::strtod(text.c_str(), nullptr);
    if (std::isinf(d)) return fail(ParseStatus::Overflow, pos);
    if (negative) d = -d;
  }
  double r = roundHalfEven(d);
  if (r < -2147483648.0 || r > 2147483647.0) return fail(ParseStatus::Overflow, pos);
  return {ParseStatus::Ok, static_cast<int32_t>(r), pos};
}

}  // namespace

ParseResult parseLong(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  if (pos == line.size()) return {ParseStatus::Ok, 0};

  char c = line[pos];
  Outcome out;
  if (c == '&') {
    out = parseRadix(line, pos);
  } else if (c == '+' || c == '-' || c == '.' || isDigit(c)) {
    out = parseDecimal(line, pos);
  } else {
    return {ParseStatus::TrailingText, 0};
  }
  if (out.status != ParseStatus::Ok) return {out.status, 0};

  for (pos = out.end; pos < line.size(); ++pos) {
    if (!isBlank(line[pos])) return {ParseStatus::TrailingText, 0};
  }
  return {ParseStatus::Ok, out.value};
}

const char* parseMessage(ParseStatus status) {
  switch (status) {
    case ParseStatus::Overflow:
      return "Overflow";
    case ParseStatus::TypeMismatch:
      return "Type mismatch";
    default:
      return nullptr;
  }
}

}  // namespace console
