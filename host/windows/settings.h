// Everything the Windows build reads from the environment, read once, at the
// program's start, in settings.cpp: the one place that reads it. A new
// setting is a field here and a line there.
#pragma once

#include <string>

#include "host/host.h"

namespace win {

struct Settings : host::Settings {
  // As the environment holds it; null when unset.
  const char* display = nullptr;  // WHIRL_DISPLAY: window or headless
  bool fullScreen = false;  // WHIRL_FULLSCREEN is 1: the window opens full screen
  // WHIRL_SCREENSHOT: the PNG to write at the end, as the system's file
  // calls take a name (UTF-16); empty when unset.
  std::wstring screenshot;
};

// Read at the first call.
const Settings& settings();

}  // namespace win
