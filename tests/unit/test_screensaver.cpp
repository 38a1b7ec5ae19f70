// XSCREENSAVER_WINDOW's value as XScreenSaver writes it, and what is refused.
#include <gtest/gtest.h>

#include "host/posix/screensaver.h"

// Runs parseWindowId over decimal and hexadecimal texts, with 0 as the answer for every refusal,
// null included, so the text "0" looks the same as a refused one. Ids end at 32 bits: 0xFFFFFFFF
// is taken, 0x100000000 gives 0.
TEST(ScreensaverWindowId, DecimalAndHexAreTakenAnythingElseIsNot) {
  struct Case {
    const char* text;
    unsigned long id;
  } cases[] = {
      {"4194305", 4194305},   {"0x400001", 0x400001}, {"0X2A", 42},  {"0x00ffFFff", 0xFFFFFF},
      {"0xFFFFFFFF", 0xFFFFFFFFul},
      {"", 0},                {"0x", 0},              {"x12", 0},    {"12a", 0},
      {"-5", 0},              {"+5", 0},              {" 5", 0},     {"5 ", 0},
      {"0x100000000", 0},     {"99999999999999999999999", 0},        {"0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(posix::parseWindowId(c.text), c.id) << '"' << c.text << '"';
  EXPECT_EQ(posix::parseWindowId(nullptr), 0ul);
}
