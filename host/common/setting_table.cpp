/*
 * Holds the settings as rows of constant data and checks values against them. firstRefusal walks
 * the rows in table order, puts each looked-up value to the row's accepts function and stops at
 * the first refusal. The message is then worded from the same row: its isNot, and its hint or else
 * its list of values.
 */
#include "host/common/setting_table.h"

#include <cstring>

#include "host/host.h"
#include "machine/pace.h"

namespace settingTable {

namespace {

// Empty or one of the comma-separated values.
bool oneOf(const char* value, const char* values) {
  if (!*value) return true;
  for (const char* p = values; *p;) {
    const char* v = value;
    while (*v && *v == *p) ++v, ++p;
    // Both must end together for a match: "six" against "sixel" stops at the e, which is neither a
    // comma nor the end, so the scan moves on to the next word.
    if (!*v && (*p == ',' || !*p)) return true;
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return false;
}

// Only whether the text parses matters here, so the factor is dropped. The unnamed parameter keeps
// the signature that Setting::accepts needs.
bool aPace(const char* value, const char*) {
  double factor;
  return parsePace(value, factor);
}

// The longest value a message repeats, as shown; the rest is cut.
constexpr size_t kShownMax = 64;

}  // namespace

const Setting kTable[] = {
    {"WHIRL_DISPLAY", kPosix | kWindows, Checked::AtStart, nullptr, "a display", nullptr, oneOf, 2},
    {"WHIRL_FULLSCREEN", kPosix | kWindows, Checked::AtStart, "1,0", "a switch", nullptr, oneOf, 2},
    {"WHIRL_WARN", kPosix, Checked::AtStart, "1,0", "a switch", nullptr, oneOf, 2},
    {"WHIRL_SCREENSHOT", kPosix | kWindows, Checked::Never, nullptr, nullptr, nullptr, nullptr, 0},
    {"WHIRL_PACE", kPosix | kWindows | kPage, Checked::AtStart, "period,unlimited", "a pace",
     "use period, unlimited or a positive factor such as 2", aPace, 2},
    {"WHIRL_TERMINAL", kPosix, Checked::AtStart, "kitty,sixel,palette,truecolor,256", "a terminal mode", nullptr, oneOf, 2},
    {"WHIRL_SCANOUT", kPosix | kWindows | kPage, Checked::AtStart, "raster,frame", "a scan-out", nullptr, oneOf, 2},
    {"WHIRL_STATS", kPosix | kWindows | kPage, Checked::AtStart, "1,0", "a switch", nullptr, oneOf, 2},
    {"NO87", kPosix | kWindows | kPage, Checked::Never, nullptr, nullptr, nullptr, nullptr, 0},
    // Set by XScreenSaver: a value that names no window is the window's
    // reason for not opening, as a window that is not there is.
    {"XSCREENSAVER_WINDOW", kPosix, Checked::AtWindow, nullptr, "a window id", "decimal, or hexadecimal with 0x",
     nullptr, 255},
};
// Counted here because the header declares the table without a size.
const int kCount = int(sizeof kTable / sizeof *kTable);

const Setting* find(const char* name) {
  for (const Setting& s : kTable)
    if (std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

const char* valuesOf(const Setting& setting, const char* frontends) {
  if (setting.values) return setting.values;
  // Two kinds of row have null values; a null accepts marks the one that has no list to show.
  return setting.accepts ? frontends : "";
}

// Built a character or a C string at a time: the page's size counts, and
// these are the string operations it has anyway.
std::string listed(const char* words) {
  std::string list;
  for (const char* p = words; *p; ++p) {
    if (*p != ',') {
      list.push_back(*p);
      continue;
    }
    bool more = false;
    // Looks ahead for another comma, since only the last one becomes "or": "a,b,c" gives "a, b or
    // c", and "1,0" gives "1 or 0".
    for (const char* q = p + 1; *q && !more; ++q) more = *q == ',';
    list.append(more ? ", " : " or ");
  }
  return list;
}

std::string shown(const char* value) {
  const std::string text = host::printable(value);
  // Measured after escaping, so a control character counts as the four characters of its \xNN and
  // the result is at most 67 long with the dots.
  if (text.size() <= kShownMax) return text;
  std::string cut;
  for (size_t i = 0; i < kShownMax; ++i) cut.push_back(text[i]);
  cut.append("...");
  return cut;
}

std::string refusal(const Setting& setting, const char* value, const char* frontends) {
  std::string line(setting.name);
  line.push_back('=');
  line.append(shown(value).c_str());
  line.append(" is not ");
  line.append(setting.isNot);
  line.append(" (");
  // Without a hint the values are listed: WHIRL_STATS=2 gives "WHIRL_STATS=2 is not a switch (use
  // 1 or 0)".
  if (setting.hint) {
    line.append(setting.hint);
  } else {
    line.append("use ");
    line.append(listed(valuesOf(setting, frontends)).c_str());
  }
  line.push_back(')');
  return line;
}

std::string firstRefusal(unsigned host, const char* (*lookup)(const char*), const char* frontends, int& exitCode) {
  for (const Setting& s : kTable) {
    // Must come before the call below: the rows not checked at start have a null accepts.
    if (!(s.hosts & host) || s.checked != Checked::AtStart) continue;
    const char* value = lookup(s.name);
    // An unset variable is skipped, and exitCode is left alone unless a value is refused.
    if (!value || s.accepts(value, valuesOf(s, frontends))) continue;
    exitCode = s.exitCode;
    std::string line("whirl: ");
    line.append(refusal(s, value, frontends).c_str());
    line.push_back('\n');
    return line;
  }
  return {};
}

bool on(const char* value) { return value && std::strcmp(value, "1") == 0; }

}  // namespace settingTable
