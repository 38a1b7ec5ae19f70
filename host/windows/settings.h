// Everything the Windows build reads from the environment, read once, at the
// program's start, in settings.cpp: the one place that reads it. The
// settings of the table (host/common/setting_table.h) arrive typed, through
// host::settings(), their values as set (UTF-8); the rest here are this
// host's own.
#pragma once

#include <string>

#include "host/host.h"

namespace win {

struct Settings : host::Settings {
  // WHIRL_SCREENSHOT as the system's file calls take a name (UTF-16); empty
  // when unset or empty.
  std::wstring screenshotName;
};

// Read at the first call.
const Settings& settings();

}  // namespace win
