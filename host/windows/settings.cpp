#include "host/windows/settings.h"

#include <windows.h>

#include <deque>

#include "host/common/setting_table.h"
#include "host/windows/win.h"

namespace win {

namespace {

// `name`'s value as the system holds it (UTF-16); false when unset.
bool wideVariable(const wchar_t* name, std::wstring& value) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);  // the length with its NUL: 1 when empty
  if (n == 0) return false;
  value.assign(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return true;
}

// The values handed to the table, kept for the program's life: UTF-8, as
// set, whatever the console's code page.
std::deque<std::string> kept;

const char* lookup(const char* name) {
  std::wstring wideName, value;
  for (const char* c = name; *c; ++c) wideName.push_back(wchar_t(*c));
  if (!wideVariable(wideName.c_str(), value)) return nullptr;
  kept.push_back(narrow(value));
  return kept.back().c_str();
}

}  // namespace

const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    settingTable::read(settingTable::kWindows, lookup, host::displayNames().c_str(), s);
    if (s.screenshot && *s.screenshot) s.screenshotName = widen(s.screenshot);
    return s;
  }();
  return read;
}

}  // namespace win
