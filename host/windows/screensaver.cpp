// Running as a screensaver: Windows starts a .scr with /s (full screen),
// /p <window> (the preview in the settings), /c (the settings), also as
// /p:123, -s, /S; with nothing, the settings.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "host/windows/win.h"

namespace {

win::SaverMode mode = win::SaverMode::None;
HWND parent = nullptr;

bool endsWithScr(const wchar_t* path) {
  size_t n = std::wcslen(path);
  return n >= 4 && _wcsicmp(path + n - 4, L".scr") == 0;
}

// A window handle written in decimal, as Windows passes it.
HWND parseWindow(const wchar_t* text) {
  if (!text || !*text) return nullptr;
  wchar_t* end = nullptr;
  unsigned long long v = std::wcstoull(text, &end, 10);
  if (end == text || *end) return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

}  // namespace

namespace win {

SaverMode saverMode() { return mode; }
HWND saverParent() { return parent; }

void readSaverArguments() {
  wchar_t self[MAX_PATH * 2];
  DWORD n = GetModuleFileNameW(nullptr, self, DWORD(sizeof self / sizeof self[0]));
  // Only a .scr reads its command line; the programs themselves take none.
  if (n == 0 || !endsWithScr(self)) return;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  mode = SaverMode::Configure;
  if (!argv) return;
  if (argc >= 2 && (argv[1][0] == L'/' || argv[1][0] == L'-') && argv[1][1]) {
    const wchar_t letter = wchar_t(std::towlower(argv[1][1]));
    // The window may follow as /p:123 or as the next argument.
    const wchar_t* rest = argv[1] + 2;
    if (*rest == L':') ++rest;
    const wchar_t* window = *rest ? rest : argc >= 3 ? argv[2] : nullptr;
    if (letter == L's') {
      mode = SaverMode::FullScreen;
    } else if (letter == L'p') {
      parent = parseWindow(window);
      // No window to draw into: nothing to do.
      mode = parent && IsWindow(parent) ? SaverMode::Preview : SaverMode::Quit;
    } else if (letter == L'a') {
      mode = SaverMode::Quit;  // a password to change: the system's own business
    } else {
      parent = parseWindow(window);
      if (parent && !IsWindow(parent)) parent = nullptr;
    }
  }
  LocalFree(argv);
}

void showSaverSettings(const char* title) {
  std::wstring caption = widen(title);
  std::wstring text = caption + L" has no settings: its rings and colours are built in, as they always were.";
  MessageBoxW(parent, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace win
