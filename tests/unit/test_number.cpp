/*
 * Checks how a typed line becomes a 32-bit integer, or a status that says why it does not. The
 * tests hand tables of lines to one helper, which parses each line and compares the status and, on
 * success, the value. The tables go from plain integers through fractions, exponents and type
 * suffixes to hex and octal, then to stray text, with many cases on either side of a limit. The
 * last test covers the message that belongs to a status.
 */
#include "runtime/number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::parseLong;
using console::parseMessage;
using console::ParseStatus;

struct Case {
  std::string line;
  ParseStatus status;
  int32_t value;  // checked only for Ok
};

constexpr auto Ok = ParseStatus::Ok;
constexpr auto Overflow = ParseStatus::Overflow;
constexpr auto Mismatch = ParseStatus::TypeMismatch;
constexpr auto Trailing = ParseStatus::TrailingText;

// The quotes in the trace make leading and trailing blanks visible when a case fails.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    console::ParseResult r = parseLong(c.line);
    EXPECT_EQ(r.status, c.status);
    // Compares values only if both statuses are Ok, so a wrong status is reported once, without a
    // second failure about a meaningless value.
    if (c.status == Ok && r.status == Ok) {
      EXPECT_EQ(r.value, c.value);
    }
  }
}

// Blanks are skipped even between the sign and the digits, so "- 1\t2\n3" reads as -123, and a
// blank line is zero. The number of digits does not decide overflow: 42 behind a long run of zeros
// still fits.
TEST(ParseLong, BlanksSignsAndPlainIntegers) {
  expectCases({
      {"", Ok, 0},
      {"   ", Ok, 0},
      {" \t\n ", Ok, 0},
      {" -12 ", Ok, -12},
      {"+7", Ok, 7},
      {"1 000", Ok, 1000},
      {"- 1\t2\n3", Ok, -123},
      {"1\r2", Ok, 12},
      {"-0", Ok, 0},
      {"000000000000000000000000042", Ok, 42},
      {"2147483647", Ok, 2147483647},
      {"-2147483648", Ok, INT32_MIN},
      {"2147483648", Overflow, 0},
      {"-2147483649", Overflow, 0},
      {"99999999999999999999999999", Overflow, 0},
      {std::string(300, '9'), Overflow, 0},
  });
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range applies to the rounded
// result, so 2147483647.4 fits, while 2147483647.5 rounds to 2147483648 and overflows. On the
// negative side -2147483648.5 ties back to the even -2147483648 and fits.
TEST(ParseLong, FractionsRoundToNearestEven) {
  expectCases({
      {"2.5", Ok, 2},
      {"3.5", Ok, 4},
      {"-2.5", Ok, -2},
      {"0.5", Ok, 0},
      {"-0.5", Ok, 0},
      {"1.5", Ok, 2},
      {"2.4999", Ok, 2},
      {"2.5001", Ok, 3},
      {".7", Ok, 1},
      {"5.", Ok, 5},
      {"0.000000000000000000000000000001", Ok, 0},
      {"2147483646.5", Ok, 2147483646},
      {"2147483647.4", Ok, 2147483647},
      {"2147483647.5", Overflow, 0},
      {"-2147483648.5", Ok, INT32_MIN},
      {"-2147483648.6", Overflow, 0},
      {"-2147483649.5", Overflow, 0},
  });
}

// Non-integers go through a correctly rounded double built from the first 19
// significant digits, so digits beyond those are dropped before rounding.
TEST(ParseLong, ConversionUsesNineteenSignificantDigitsAndDouble) {
  expectCases({
      // Just above the midpoint between 2.5 and the next double: rounds up.
      {"2.500000000000000223", Ok, 3},
      // The 20th digit would lift it above that midpoint, but does not count.
      {"2.5000000000000002229", Ok, 2},
      // The nearest double is exactly 3.5, which then ties to even.
      {"3.499999999999999999", Ok, 4},
      // Leading zeros are not significant.
      {"0." + std::string(21, '0') + "2500000000000000223E22", Ok, 3},
      // Uncounted integer digits still carry magnitude.
      {"1" + std::string(30, '0') + "E-30", Ok, 1},
      {"0." + std::string(300, '0') + "1E301", Ok, 1},
  });
}

// E and D mean the same in either case, and an exponent without digits counts as zero. An exponent
// too long for an integer type must not wrap round: it gives Overflow, or 0 when negative. A zero
// mantissa stays 0 whatever the exponent.
TEST(ParseLong, Exponents) {
  expectCases({
      {"1E5", Ok, 100000},
      {"1e5", Ok, 100000},
      {"1D5", Ok, 100000},
      {"1d5", Ok, 100000},
      {"1.5E1", Ok, 15},
      {"1E+2", Ok, 100},
      {"25E-1", Ok, 2},
      {"35e-1", Ok, 4},
      {"1 E 5", Ok, 100000},
      {"1E", Ok, 1},
      {"1E-", Ok, 1},
      {"7D+", Ok, 7},
      {"2.147483647E9", Ok, 2147483647},
      {"2.147483648E9", Overflow, 0},
      {"-2.147483648E9", Ok, INT32_MIN},
      {"1E400", Overflow, 0},
      {"1E99999999999999999999999999", Overflow, 0},
      {"-1E99999999999999999999999999", Overflow, 0},
      {"1E-400", Ok, 0},
      {"1E-99999999999999999999999999", Ok, 0},
      {"0E99999999999999999999999999", Ok, 0},
  });
}

// With ! or # a value out of range is still Overflow, but with % or & it is a type mismatch. %
// allows 16 bits, -32768 to 32767, and also refuses a point or an exponent when the value is
// whole, as in 5.0% and 1E1%. Only blanks may follow a suffix.
TEST(ParseLong, TypeSuffixes) {
  expectCases({
      {"5!", Ok, 5},
      {"5#", Ok, 5},
      {"2.5!", Ok, 2},
      {"1E3#", Ok, 1000},
      {"2147483648!", Overflow, 0},
      {"32767%", Ok, 32767},
      {"-32768%", Ok, -32768},
      {"32768%", Mismatch, 0},
      {"-32769%", Mismatch, 0},
      {"40000%", Mismatch, 0},
      {"5.0%", Mismatch, 0},
      {"1E1%", Mismatch, 0},
      {"2147483647&", Ok, 2147483647},
      {"-2147483648&", Ok, INT32_MIN},
      {"2147483648&", Mismatch, 0},
      {"1.5&", Mismatch, 0},
      {"5 %", Ok, 5},
      {"5%  ", Ok, 5},
      {"5%%", Trailing, 0},
      {"5!x", Trailing, 0},
  });
}

// Values up to FFFFh are read as signed 16-bit numbers, so &HFFFF is -1 and &H8000 is -32768,
// unless a closing & asks for 32 bits: &HFFFF& is 65535. Larger ones are signed 32-bit numbers, so
// &HFFFFFFFF is -1 again. Octal follows the same rule: &177777 is FFFFh, hence -1.
TEST(ParseLong, HexAndOctal) {
  expectCases({
      {"&H10", Ok, 16},
      {"&h10", Ok, 16},
      {"&HfF", Ok, 255},
      {"&HFFFF", Ok, -1},
      {"&HFFFF&", Ok, 65535},
      {"&H7FFF", Ok, 32767},
      {"&H8000", Ok, -32768},
      {"&H10000", Ok, 65536},
      {"&H7FFFFFFF", Ok, 2147483647},
      {"&H80000000", Ok, INT32_MIN},
      {"&HFFFFFFFF", Ok, -1},
      {"&H00000000000000FFFF&", Ok, 65535},
      {"&H100000000", Overflow, 0},
      {"&HFFFFFFFFFFFFFFFFFFFFFFFF", Overflow, 0},
      {"&17", Ok, 15},
      {"&O17", Ok, 15},
      {"&o17", Ok, 15},
      {"&177777", Ok, -1},
      {"&177777&", Ok, 65535},
      {"&37777777777", Ok, -1},
      {"&40000000000", Overflow, 0},
      {"  &H10  ", Ok, 16},
      {"&HFFFF%", Ok, -1},
      {"&H8000%", Ok, -32768},
      {"&H10000%", Mismatch, 0},
      {"&HFFFF!", Ok, -1},
      {"&H10#", Ok, 16},
      // No digits read as zero.
      {"&H", Ok, 0},
      {"&", Ok, 0},
      {"&O", Ok, 0},
      // No blanks inside, no sign, digits of the base only.
      {"&H 10", Trailing, 0},
      {"& H10", Trailing, 0},
      {"&H1 0", Trailing, 0},
      {"&HFFFF &", Trailing, 0},
      {"-&H10", Trailing, 0},
      {"&18", Trailing, 0},
      {"&H1G", Trailing, 0},
  });
}

// A sign is enough to start a number, so "-E5" is zero with an exponent, while "E5" alone is stray
// text.
TEST(ParseLong, TextAfterOrInsteadOfANumber) {
  expectCases({
      {"12abc", Trailing, 0},
      {"5,6", Trailing, 0},
      {"5@", Trailing, 0},
      {"12 x", Trailing, 0},
      {"1.2.3", Trailing, 0},
      {"abc", Trailing, 0},
      {"E5", Trailing, 0},
      {"\r", Trailing, 0},
      // A sign or point without digits reads as zero.
      {"-", Ok, 0},
      {".", Ok, 0},
      {"+.", Ok, 0},
      {"-E5", Ok, 0},
      // A failing conversion is reported before any trailing text.
      {"2147483648x", Overflow, 0},
      {"40000%x", Mismatch, 0},
  });
}

TEST(ParseLong, Messages) {
  EXPECT_STREQ(parseMessage(ParseStatus::Overflow), "Overflow");
  EXPECT_STREQ(parseMessage(ParseStatus::TypeMismatch), "Type mismatch");
  // No message for trailing text, just as for Ok, so a null result does not mean that the line was
  // accepted; the status has to be checked.
  EXPECT_EQ(parseMessage(ParseStatus::TrailingText), nullptr);
  EXPECT_EQ(parseMessage(ParseStatus::Ok), nullptr);
}

}  // namespace
