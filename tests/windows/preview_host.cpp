// Stands in for the Screen Saver Settings in the tests: a window titled
// "whirl preview" whose handle it prints in decimal (what a screensaver gets
// after /p). It then checks the screensaver's part: a child window of
// another process covering its client area, following it when it is
// resized; then it closes, which ends the screensaver. Exit code 0 when all
// held, 1 with a line saying what did not.
#include <windows.h>

#include <cstdio>

namespace {

enum class Step { WaitChild, WaitFollow, Done };
Step step = Step::WaitChild;
int ticks = 0;          // 100 ms timer ticks in this step
const char* failure = nullptr;

HWND saverChild(HWND hwnd) {
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(child, &pid);
    if (pid != GetCurrentProcessId() && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

bool covers(HWND hwnd, HWND child) {
  RECT client, inner;
  GetClientRect(hwnd, &client);
  GetWindowRect(child, &inner);
  MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(&inner), 2);
  return EqualRect(&client, &inner) != 0;
}

void finish(HWND hwnd, const char* why) {
  failure = why;
  step = Step::Done;
  DestroyWindow(hwnd);
}

void onTick(HWND hwnd) {
  ++ticks;
  HWND child = saverChild(hwnd);
  if (step == Step::WaitChild) {
    if (child && covers(hwnd, child) && ticks >= 10) {
      std::printf("a child window of the screensaver covers the client area\n");
      std::fflush(stdout);
      SetWindowPos(hwnd, nullptr, 0, 0, 560, 440, SWP_NOMOVE | SWP_NOZORDER);
      step = Step::WaitFollow;
      ticks = 0;
    } else if (ticks > 150) {
      finish(hwnd, child ? "the screensaver's window does not cover the client area" : "no window of the screensaver appeared");
    }
  } else if (step == Step::WaitFollow) {
    if (!child) {
      finish(hwnd, "the screensaver's window went away");
    } else if (covers(hwnd, child)) {
      std::printf("it follows a resize\n");
      finish(hwnd, nullptr);
    } else if (ticks > 50) {
      finish(hwnd, "the screensaver's window did not follow a resize");
    }
  }
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    onTick(hwnd);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"WhirlPreviewHost";
  RegisterClassW(&wc);
  RECT r{0, 0, 400, 300};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowW(wc.lpszClassName, L"whirl preview", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                            100, 100, r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 1;
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
  std::fflush(stdout);
  SetTimer(hwnd, 1, 100, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (failure) {
    std::printf("FAIL: %s\n", failure);
    return 1;
  }
  return 0;
}
