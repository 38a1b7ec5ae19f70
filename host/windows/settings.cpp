/*
 * Fills one Settings object from the environment on the first call and returns that same object
 * afterwards.
 */
#include "host/windows/settings.h"

#include "host/common/setting_table.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace win {

namespace {

std::wstring wideVariable(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  // The sizing call counts the terminating null and this one does not: for "a.png" n goes from 6
  // to 5, and the resize drops the null.
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return value;
}

}  // namespace

const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    host::readSettings(s, std::getenv);
    s.display = std::getenv("WHIRL_DISPLAY");
    s.fullScreen = settingTable::on(std::getenv("WHIRL_FULLSCREEN"));
    s.screenshot = wideVariable(L"WHIRL_SCREENSHOT");
    return s;
  }();
  return read;
}

}  // namespace win
