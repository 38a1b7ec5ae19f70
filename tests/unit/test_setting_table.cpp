// The settings table's parsers: each value a setting takes, into its typed
// field, and each it refuses, read as a host reads its environment.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "host/common/setting_table.h"

namespace {

// Settings are read from this map in place of the process environment: readWith puts in at most
// one name, runs settingTable::read with lookup as its source and returns the filled Settings. The
// value tests walk tables of texts and expect either a typed field with no refusal, or a message
// opening with the setting's name and code 2. The last two tests cover several bad settings at
// once and the usage text. The map is shared, so each test that reads settings replaces its
// contents first.
std::map<std::string, std::string> environment;

// Null means unset, while a variable set to nothing gives a pointer to an empty string, so the
// parsers can tell the two apart. The pointer leads into the map's own string and lasts until that
// entry is changed or cleared, which the next readWith does.
const char* lookup(const char* name) {
  auto it = environment.find(name);
  return it == environment.end() ? nullptr : it->second.c_str();
}

// The settings a desktop would read with only `name` set to `value` (unset
// for null).
host::Settings readWith(const char* name, const char* value) {
  environment.clear();
  if (value) environment[name] = value;
  host::Settings s;
  settingTable::read(settingTable::kPosix, lookup, "window,terminal,headless", s);
  return s;
}

// Unlimited is stored as factor 0, yet the text "0" is refused, so a factor of 0 comes from the
// word alone. The limits are those of a normal double: 1e-300 is taken, 1e-320 lies below the
// smallest normal value (about 2.2e-308), and 1e309 lies above the largest (about 1.8e308).
TEST(SettingTable, PaceTakesPeriodUnlimitedAndPositiveDecimalFactors) {
  const struct {
    const char* text;
    double factor;  // -1: refused
  } cases[] = {
      {nullptr, 1}, {"", 1},       {"period", 1},   {"unlimited", 0}, {"2", 2},       {"0.5", 0.5},
      {".5", 0.5},  {"5.", 5},     {"1e6", 1e6},    {"1E+3", 1e3},    {"25e-1", 2.5}, {"1e-300", 1e-300},
      {"1e308", 1e308},
      // no sign, blank, word, hexadecimal, subnormal or overflow
      {"0", -1},    {"0.0", -1},   {"-1", -1},      {"+2", -1},       {"fast", -1},   {"2x", -1},
      {"inf", -1},  {"nan", -1},   {"infinity", -1}, {" ", -1},       {"Period", -1}, {" 2", -1},
      {"2 ", -1},   {"\t2", -1},   {"0x10", -1},    {"0x1p3", -1},    {"1e-320", -1}, {"4e-324", -1},
      {"1e309", -1}, {"1e", -1},   {"e5", -1},      {".", -1},        {"1.2.3", -1},  {"1e+", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    const host::Settings s = readWith("WHIRL_PACE", c.text);
    if (c.factor < 0) {
      // rfind with position 0 can match at the very start or not at all, which makes it a test for
      // a prefix.
      EXPECT_EQ(s.refusal.rfind("whirl: WHIRL_PACE=", 0), 0u) << s.refusal;
      EXPECT_EQ(s.refusalCode, 2);
    } else {
      EXPECT_EQ(s.refusal, "");
      EXPECT_EQ(s.pace, c.factor);
    }
  }
}

// Words must match whole and in the same case: "Raster", " raster" and "1 " are all refused. For
// WHIRL_DISPLAY, "term" and "headless," show that a mere piece of the comma-separated list handed
// to read does not count as a name. An empty value leaves the default, as if unset.
TEST(SettingTable, WordsAndSwitchesTakeTheirValuesAndRefuseTheRest) {
  const struct {
    const char* name;
    const char* text;
    bool taken;
    // Checks the typed field after a value is taken; it is null in the refused rows, so it may be
    // called only where taken is true.
    bool (*holds)(const host::Settings&);
  } cases[] = {
      {"WHIRL_SCANOUT", nullptr, true, [](const host::Settings& s) { return s.scanout == ScanoutMode::Raster; }},
      {"WHIRL_SCANOUT", "", true, [](const host::Settings& s) { return s.scanout == ScanoutMode::Raster; }},
      {"WHIRL_SCANOUT", "raster", true, [](const host::Settings& s) { return s.scanout == ScanoutMode::Raster; }},
      {"WHIRL_SCANOUT", "frame", true, [](const host::Settings& s) { return s.scanout == ScanoutMode::Frame; }},
      {"WHIRL_SCANOUT", "Raster", false, nullptr},
      {"WHIRL_SCANOUT", "frames", false, nullptr},
      {"WHIRL_SCANOUT", " raster", false, nullptr},
      {"WHIRL_FULLSCREEN", "1", true, [](const host::Settings& s) { return s.fullScreen; }},
      {"WHIRL_FULLSCREEN", "0", true, [](const host::Settings& s) { return !s.fullScreen; }},
      {"WHIRL_FULLSCREEN", "", true, [](const host::Settings& s) { return !s.fullScreen; }},
      {"WHIRL_FULLSCREEN", "yes", false, nullptr},
      {"WHIRL_WARN", "1", true, [](const host::Settings& s) { return s.warn; }},
      {"WHIRL_WARN", "01", false, nullptr},
      {"WHIRL_STATS", "1", true, [](const host::Settings& s) { return s.stats; }},
      {"WHIRL_STATS", "1 ", false, nullptr},
      {"WHIRL_TERMINAL", nullptr, true, [](const host::Settings& s) { return s.terminal == nullptr; }},
      {"WHIRL_TERMINAL", "", true, [](const host::Settings& s) { return s.terminal == nullptr; }},
      {"WHIRL_TERMINAL", "sixel", true,
       [](const host::Settings& s) { return s.terminal && std::strcmp(s.terminal, "sixel") == 0; }},
      {"WHIRL_TERMINAL", "256", true,
       [](const host::Settings& s) { return s.terminal && std::strcmp(s.terminal, "256") == 0; }},
      {"WHIRL_TERMINAL", "sixel-redrawn", false, nullptr},
      {"WHIRL_TERMINAL", "Kitty", false, nullptr},
      {"WHIRL_DISPLAY", "", true, [](const host::Settings& s) { return s.display == nullptr; }},
      {"WHIRL_DISPLAY", "terminal", true,
       [](const host::Settings& s) { return s.display && std::strcmp(s.display, "terminal") == 0; }},
      {"WHIRL_DISPLAY", "term", false, nullptr},
      {"WHIRL_DISPLAY", "headless,", false, nullptr},
      {"NO87", "", true, [](const host::Settings& s) { return s.no87 == nullptr; }},
      {"NO87", "x", true, [](const host::Settings& s) { return s.no87 && std::strcmp(s.no87, "x") == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + (c.text ? c.text : "(unset)"));
    const host::Settings s = readWith(c.name, c.text);
    if (c.taken) {
      EXPECT_EQ(s.refusal, "");
      EXPECT_TRUE(c.holds(s));
    } else {
      EXPECT_EQ(s.refusal.rfind(std::string("whirl: ") + c.name + "=", 0), 0u) << s.refusal;
      EXPECT_EQ(s.refusalCode, 2);
    }
  }
}

// A text that gives no id still leaves screensaver non-null, even when empty. Window id 0 with
// screensaver set therefore means a window was asked for but no usable id given, and a null
// screensaver means the variable was not there.
TEST(SettingTable, ScreensaverWindowIdsAreDecimalOrHexAndAnyValueAsksForAModule) {
  const struct {
    const char* text;
    unsigned long id;
  } cases[] = {
      {"4194305", 4194305},   {"0x400001", 0x400001}, {"0X2A", 42},  {"0x00ffFFff", 0xFFFFFF},
      {"0xFFFFFFFF", 0xFFFFFFFFul},
      {"", 0},                {"0x", 0},              {"x12", 0},    {"12a", 0},
      {"-5", 0},              {"+5", 0},              {" 5", 0},     {"5 ", 0},
      {"0x100000000", 0},     {"99999999999999999999999", 0},        {"0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const host::Settings s = readWith("XSCREENSAVER_WINDOW", c.text);
    EXPECT_EQ(s.screensaverWindow, c.id);
    EXPECT_NE(s.screensaver, nullptr);
    EXPECT_EQ(s.refusal, "");  // the window's reason, not the start's
  }
  EXPECT_EQ(readWith("XSCREENSAVER_WINDOW", nullptr).screensaver, nullptr);
}

TEST(SettingTable, TheFirstRefusalInTheTablesOrderIsTheOneReported) {
  // All three values are bad, yet a single message is expected, so later refusals must not replace
  // or extend the first.
  environment = {{"WHIRL_STATS", "2"}, {"WHIRL_DISPLAY", "nowhere"}, {"WHIRL_PACE", "fast"}};
  host::Settings s;
  settingTable::read(settingTable::kPosix, lookup, "window,headless", s);
  // The names in brackets follow the list given to read: "terminal" was left out of it and is not
  // offered.
  EXPECT_EQ(s.refusal, "whirl: WHIRL_DISPLAY=nowhere is not a display (use window or headless)\n");
  // The page has no WHIRL_DISPLAY: its first is the pace.
  host::Settings page;
  // The environment is unchanged and WHIRL_DISPLAY is still wrong in it; the page's read passes
  // over it. A fresh Settings keeps the earlier refusal out of the result.
  settingTable::read(settingTable::kPage, lookup, "", page);
  EXPECT_EQ(page.refusal.rfind("whirl: WHIRL_PACE=fast is not a pace", 0), 0u) << page.refusal;
}

TEST(SettingTable, TheUsageTextListsEachSettingOfTheHostInLinesThatFit) {
  const std::string text = settingTable::usage("whirl1", settingTable::kPosix);
  // The newline, two blanks and trailing blank around the name demand an entry of its own; a
  // mention inside another setting's description does not match.
  for (int i = 0; i < settingTable::kCount; ++i)
    EXPECT_NE(text.find(std::string("\n  ") + settingTable::kTable[i].name + " "), std::string::npos)
        << settingTable::kTable[i].name;
  size_t start = 0;
  // Each step measures one line without its newline, then moves start just past it.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
  EXPECT_EQ(text.find('`'), std::string::npos);
  // The list depends on the program as well as the host: whirl1b leaves out the screensaver
  // window, and the page leaves out the display.
  EXPECT_EQ(settingTable::usage("whirl1b", settingTable::kPosix).find("XSCREENSAVER_WINDOW"), std::string::npos);
  EXPECT_EQ(settingTable::usage("whirl1", settingTable::kPage).find("WHIRL_DISPLAY"), std::string::npos);
}

}  // namespace
