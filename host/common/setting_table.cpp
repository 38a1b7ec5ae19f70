#include "host/common/setting_table.h"

#include <cstring>

#include "host/host.h"
#include "machine/pace.h"

namespace settingTable {

namespace {

// Unset, empty or one of the values.
bool oneOf(const char* value, const std::vector<std::string>& values) {
  if (!*value) return true;
  for (const std::string& v : values)
    if (v == value) return true;
  return false;
}

bool aPace(const char* value, const std::vector<std::string>&) {
  double factor;
  return parsePace(value, factor);
}

// The longest value a message repeats, as shown; the rest is cut.
constexpr size_t kShownMax = 64;

}  // namespace

const Setting kTable[] = {
    {"WHIRL_DISPLAY", kPosix | kWindows, Checked::AtStart, nullptr, "a display", nullptr, oneOf, 2},
    {"WHIRL_FULLSCREEN", kPosix, Checked::AtStart, "1,0", "a switch", nullptr, oneOf, 2},
    {"WHIRL_WARN", kPosix, Checked::AtStart, "1,0", "a switch", nullptr, oneOf, 2},
    {"WHIRL_SCREENSHOT", kPosix | kWindows, Checked::Never, nullptr, nullptr, nullptr, nullptr, 0},
    {"WHIRL_PACE", kPosix | kWindows | kPage, Checked::AtStart, "period,unlimited", "a pace",
     "use period, unlimited or a positive factor such as 2", aPace, 2},
    {"WHIRL_TERMINAL", kPosix, Checked::AtStart, "sixel,palette,truecolor,256", "a terminal mode", nullptr, oneOf, 2},
    {"WHIRL_SCANOUT", kPosix | kWindows | kPage, Checked::AtStart, "raster,frame", "a scan-out", nullptr, oneOf, 2},
    {"WHIRL_STATS", kPosix | kWindows | kPage, Checked::AtStart, "1,0", "a switch", nullptr, oneOf, 2},
    {"NO87", kPosix | kWindows | kPage, Checked::Never, nullptr, nullptr, nullptr, nullptr, 0},
    // Set by XScreenSaver: a value that names no window is the window's
    // reason for not opening, as a window that is not there is.
    {"XSCREENSAVER_WINDOW", kPosix, Checked::AtWindow, nullptr, "a window id", "decimal, or hexadecimal with 0x",
     nullptr, 255},
};
const int kCount = int(sizeof kTable / sizeof *kTable);

const Setting* find(const char* name) {
  for (const Setting& s : kTable)
    if (std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

std::vector<std::string> valuesOf(const Setting& setting, const std::vector<std::string>& frontends) {
  if (!setting.values) return setting.accepts ? frontends : std::vector<std::string>{};
  std::vector<std::string> values;
  for (const char* p = setting.values; *p;) {
    const char* comma = std::strchr(p, ',');
    const size_t n = comma ? size_t(comma - p) : std::strlen(p);
    values.emplace_back(p, n);
    p += n + (comma ? 1 : 0);
  }
  return values;
}

std::string listed(const std::vector<std::string>& words) {
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return list;
}

std::string shown(const char* value) {
  std::string text = host::printable(value);
  if (text.size() > kShownMax) text = text.substr(0, kShownMax) + "...";
  return text;
}

std::string refusal(const Setting& setting, const char* value, const std::vector<std::string>& frontends) {
  const std::string hint = setting.hint ? setting.hint : "use " + listed(valuesOf(setting, frontends));
  return std::string(setting.name) + "=" + shown(value) + " is not " + setting.isNot + " (" + hint + ")";
}

std::string firstRefusal(unsigned host, const char* (*lookup)(const char*), const std::vector<std::string>& frontends,
                         int& exitCode) {
  for (const Setting& s : kTable) {
    if (!(s.hosts & host) || s.checked != Checked::AtStart) continue;
    const char* value = lookup(s.name);
    if (!value || s.accepts(value, valuesOf(s, frontends))) continue;
    exitCode = s.exitCode;
    return "whirl: " + refusal(s, value, frontends) + "\n";
  }
  return {};
}

bool on(const char* value) { return value && std::strcmp(value, "1") == 0; }

}  // namespace settingTable
