// The emulated screen in a GDI window, for Windows. Screen memory is an
// 8-bit DIB drawn with StretchDIBits under COLORONCOLOR, so a frame changes
// only colours and never a pixel: a band of rows at a time, each band the
// rows that show one DAC state (as the beam met them, or one state for the
// whole frame) with that state as its colour table. The picture is the
// largest 4:3 one the window holds, black around it.
//
// As a screensaver the same picture fills every monitor (/s) or the
// settings' preview (/p), and a key, a click or a mouse move ends it.
#include <windows.h>
#include <dwmapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/window/scaler.h"
#include "host/host.h"
#include "host/windows/keys.h"
#include "host/windows/win.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "machine/vga.h"

namespace {

enum class Kind { Window, FullScreen, Preview };

// A mouse move further than this, in pixels either way, ends the screensaver.
constexpr int kMouseSlack = 4;

struct Bitmap {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

// Rows `top` to `top + rows - 1` of screen memory, shown in one DAC state:
// its bitmap is those rows alone, top-down, the state as colour table.
struct Band {
  int top, rows;
  Bitmap bitmap;
};

// What the window keeps; all of it on the display thread, but for the
// wake-up event.
struct GdiWindow {
  HANDLE wake = nullptr;    // set to end a pollInput wait at once
  Kind kind = Kind::Window;
  bool fullScreenWindow = false;  // the program's window, borderless over the whole monitor
  HWND hwnd = nullptr;
  POINT cursorStart{};      // where the mouse was when the screensaver began
  bool endPushed = false;   // the screensaver's end is on its way
  std::vector<RECT> areas;  // where the picture goes, in client coordinates (full screen: a monitor each)
  bool useDwm = false;      // DWM composes the desktop: frames at its beat
  int dwmStrikes = 0;       // flushes that returned at once: DWM gives no beat here
  uint8_t pixels[vga::kScreenBytes];  // the last frame's screen memory
  Band bands[vga::kHeight];           // its rows, a band per run of one DAC state
  int bandCount = 0;                  // 0 until the first frame
};
GdiWindow display;

// The screensaver ends as the program does at a key.
void endSaver() {
  if (display.endPushed) return;
  display.endPushed = true;
  keybuf::push(keys::kEscape);
}

// The frame into the bands it is drawn as: screen memory, and a band for
// each run of rows that share a DAC state.
void snapshot(const Frame& frame) {
  static_assert(sizeof(RGBQUAD) == sizeof(uint32_t), "a colour table entry is four bytes");
  std::memcpy(display.pixels, frame.indices, sizeof display.pixels);
  int count = 0;
  for (int top = 0; top < vga::kHeight;) {
    const uint32_t* colours = frame.rowColours[top];
    int end = top + 1;
    while (end < vga::kHeight && frame.rowColours[end] == colours) ++end;
    Band& band = display.bands[count++];
    band.top = top;
    band.rows = end - top;
    BITMAPINFOHEADER& h = band.bitmap.header;
    h = BITMAPINFOHEADER{};
    h.biSize = sizeof h;
    h.biWidth = vga::kWidth;
    h.biHeight = -band.rows;  // top row first, as in screen memory
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    h.biClrUsed = 256;
    // 0x00RRGGBB in memory is an RGBQUAD's blue, green, red, reserved.
    std::memcpy(band.bitmap.colours, colours, sizeof band.bitmap.colours);
    top = end;
  }
  display.bandCount = count;
}

// The window draws the indices through the rows' colours.
bool gdiWantsPixels(void*) { return false; }

// The picture's place in `area` (a monitor, or the client area), as every
// window places it: black bars around it.
RECT pictureIn(const RECT& area) {
  const PictureRect p = pictureRect(area.right - area.left, area.bottom - area.top);
  RECT r;
  r.left = area.left + p.x;
  r.top = area.top + p.y;
  r.right = r.left + p.width;
  r.bottom = r.top + p.height;
  return r;
}

void blacken(HDC dc, int left, int top, int right, int bottom) {
  if (right > left && bottom > top) PatBlt(dc, left, top, right - left, bottom - top, BLACKNESS);
}

void draw(HDC dc) {
  std::vector<RECT> areas = display.areas;
  if (display.kind != Kind::FullScreen) {
    RECT client;
    GetClientRect(display.hwnd, &client);
    areas.assign(1, client);
  }
  SetStretchBltMode(dc, COLORONCOLOR);
  for (const RECT& a : areas) {
    RECT p = pictureIn(a);
    blacken(dc, a.left, a.top, a.right, p.top);
    blacken(dc, a.left, p.bottom, a.right, a.bottom);
    blacken(dc, a.left, p.top, p.left, p.bottom);
    blacken(dc, p.right, p.top, a.right, p.bottom);
    if (display.bandCount == 0) blacken(dc, p.left, p.top, p.right, p.bottom);
    // Each band onto its share of the picture's rows: the edges are those of
    // its source rows scaled, so the bands tile it with no gap or overlap.
    const int height = p.bottom - p.top;
    for (int i = 0; i < display.bandCount; ++i) {
      const Band& band = display.bands[i];
      const int top = p.top + band.top * height / vga::kHeight;
      const int bottom = p.top + (band.top + band.rows) * height / vga::kHeight;
      if (bottom > top)
        StretchDIBits(dc, p.left, top, p.right - p.left, bottom - top, 0, 0, vga::kWidth, band.rows,
                      display.pixels + band.top * vga::kWidth, reinterpret_cast<const BITMAPINFO*>(&band.bitmap),
                      DIB_RGB_COLORS, SRCCOPY);
    }
  }
}

// The preview follows its window's size and ends with it.
void followPreviewParent() {
  HWND parent = win::saverParent();
  if (!IsWindow(parent)) {
    endSaver();
    return;
  }
  RECT want, have;
  GetClientRect(parent, &want);
  GetClientRect(display.hwnd, &have);
  if (want.right != have.right || want.bottom != have.bottom)
    SetWindowPos(display.hwnd, nullptr, 0, 0, want.right, want.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void presentGdi(void*, const Frame& frame) {
  if (display.kind == Kind::Preview) followPreviewParent();
  snapshot(frame);
  // Shown with its first frame, the finished rings, never a black picture first.
  if (!IsWindowVisible(display.hwnd)) {
    ShowWindow(display.hwnd, SW_SHOW);
    if (display.kind == Kind::FullScreen || display.fullScreenWindow) SetForegroundWindow(display.hwnd);
    UpdateWindow(display.hwnd);
    return;
  }
  if (HDC dc = GetDC(display.hwnd)) {
    draw(dc);
    ReleaseDC(display.hwnd, dc);
  }
  if (frame.last) GdiFlush();  // the last frame drawn before the window goes
  // Where DWM composes the desktop, the frame is shown at its next pass:
  // waiting for it keeps the frames at its beat.
  if (display.useDwm) {
    LARGE_INTEGER before, after, rate;
    QueryPerformanceCounter(&before);
    DwmFlush();
    QueryPerformanceCounter(&after);
    QueryPerformanceFrequency(&rate);
    if ((after.QuadPart - before.QuadPart) * 2000 < rate.QuadPart && ++display.dwmStrikes > 30) display.useDwm = false;
  }
}

// The window's key: pushed at once, or left to the WM_CHAR that
// TranslateMessage makes of it when it types a character.
void windowKey(MSG& msg) {
  const unsigned vk = unsigned(msg.wParam);
  const bool rightAlt = GetKeyState(VK_RMENU) < 0;  // AltGr types characters
  unsigned m = 0;
  if (GetKeyState(VK_SHIFT) < 0) m |= keys::kShift;
  if (!rightAlt && GetKeyState(VK_CONTROL) < 0) m |= keys::kCtrl;
  if (!rightAlt && GetKeyState(VK_LMENU) < 0) m |= keys::kAlt;
  const char32_t unshifted = char32_t(MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) & 0x7FFF);
  WinKey k = biosKeyFromVirtualKey(vk, unshifted, m);
  if (k.kind == WinKey::Code) keybuf::push(k.code);
  if (k.kind == WinKey::Text) TranslateMessage(&msg);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool saver = display.kind == Kind::FullScreen;
  switch (message) {
    case WM_CHAR:
      // One '?' for a character beyond the PC's, which comes as two halves.
      if (display.kind == Kind::Window && !(wParam >= 0xD800 && wParam < 0xDC00))
        keybuf::push(biosKeyFromChar(char32_t(wParam)));
      return 0;
    case WM_SYSCHAR:
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (saver) endSaver();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (saver) endSaver();
      return 0;
    case WM_MOUSEMOVE:
      if (saver) {
        POINT now;
        GetCursorPos(&now);
        if (std::abs(now.x - display.cursorStart.x) > kMouseSlack ||
            std::abs(now.y - display.cursorStart.y) > kMouseSlack)
          endSaver();
      }
      return 0;
    case WM_SETCURSOR:
      if (saver || (display.fullScreenWindow && LOWORD(lParam) == HTCLIENT)) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_SYSCOMMAND:
      // No other screensaver over this one.
      if (saver && ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)) return 0;
      break;
    case WM_CLOSE:
      // Closing the window is a key, as everywhere.
      if (display.kind == Kind::Preview) endSaver();
      else keybuf::push(keys::kEscape);
      return 0;
    case WM_DESTROY:
      // The preview's window went away, and this one with it.
      if (display.kind == Kind::Preview) endSaver();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      draw(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rect, LPARAM) {
  display.areas.push_back(*rect);
  return TRUE;
}

// The first size's multiple of 320 x 240, for the desktop's work area.
int firstScaleOfDesktop() {
  RECT work;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return firstScale(0, 0);
  return firstScale(work.right - work.left, work.bottom - work.top);
}

HWND createWindow(const char* title, std::string& why) {
  static const wchar_t kClass[] = L"WhirlVGA";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
  const std::wstring caption = win::widen(title);
  HWND hwnd = nullptr;
  switch (display.kind) {
    case Kind::Window: {
      if (host::settings().fullScreen) {
        // Borderless over the primary monitor, the picture 4:3 in it between
        // black bars; no key switches it, every key being the program's.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& m = monitor.rcMonitor;
        display.fullScreenWindow = true;
        hwnd = CreateWindowExW(0, kClass, caption.c_str(), WS_POPUP, m.left, m.top, m.right - m.left,
                               m.bottom - m.top, nullptr, nullptr, wc.hInstance, nullptr);
        break;
      }
      const int scale = firstScaleOfDesktop();
      RECT r{0, 0, 320 * scale, 240 * scale};
      const DWORD style = WS_OVERLAPPEDWINDOW;
      AdjustWindowRectEx(&r, style, FALSE, 0);
      hwnd = CreateWindowExW(0, kClass, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
      break;
    }
    case Kind::FullScreen: {
      // One window over the whole desktop, the picture on each monitor.
      const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
      const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
      display.areas.clear();
      EnumDisplayMonitors(nullptr, nullptr, addMonitor, 0);
      if (display.areas.empty()) display.areas.push_back(RECT{x, y, x + w, y + h});
      for (RECT& a : display.areas) OffsetRect(&a, -x, -y);
      GetCursorPos(&display.cursorStart);
      hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, caption.c_str(), WS_POPUP, x, y, w, h,
                             nullptr, nullptr, wc.hInstance, nullptr);
      break;
    }
    case Kind::Preview: {
      RECT r;
      GetClientRect(win::saverParent(), &r);
      hwnd = CreateWindowExW(0, kClass, caption.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom,
                             win::saverParent(), nullptr, wc.hInstance, nullptr);
      break;
    }
  }
  if (!hwnd) {
    why = "cannot create a window (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  display.hwnd = hwnd;
  if (display.kind == Kind::FullScreen) ShowCursor(FALSE);
  return hwnd;
}

bool openGdi(void*, const char* title, int* frame_us) {
  switch (win::saverMode()) {
    case win::SaverMode::FullScreen: display.kind = Kind::FullScreen; break;
    case win::SaverMode::Preview: display.kind = Kind::Preview; break;
    default: display.kind = Kind::Window; break;
  }
  SetProcessDPIAware();  // the picture drawn at the screen's own pixels, not blurred by the system
  display.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::string why;
  if (!display.wake || !createWindow(title, why)) {
    noteOpenFailure("window", why.empty() ? "no window" : why.c_str());
    return false;
  }
  // Frames at the display's refresh: DWM's own beat where it composes the
  // desktop, else a clock at the refresh rate GDI reports (60 Hz without).
  int hz = 60;
  if (HDC dc = GetDC(display.hwnd)) {
    int v = GetDeviceCaps(dc, VREFRESH);
    if (v > 1 && v <= 500) hz = v;
    ReleaseDC(display.hwnd, dc);
  }
  BOOL composed = FALSE;
  display.useDwm = SUCCEEDED(DwmIsCompositionEnabled(&composed)) && composed;
  *frame_us = 1000000 / hz;
  return true;
}


void pollGdi(void*, int timeout_ms) {
  MsgWaitForMultipleObjects(1, &display.wake, FALSE, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms), QS_ALLINPUT);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && display.kind == Kind::Window) {
      // Not dispatched: Alt and F10 open no system menu, they are keys.
      windowKey(msg);
      continue;
    }
    DispatchMessageW(&msg);
  }
}

void wakeGdi(void*) {
  if (display.wake) SetEvent(display.wake);
}

}  // namespace

extern const Frontend kWindowFrontend{.name = "window",
                                      .context = nullptr,
                                      .open = openGdi,
                                      .present = presentGdi,
                                      .pollInput = pollGdi,
                                      .wake = wakeGdi,
                                      .wantsPixels = gdiWantsPixels,
                                      .triedWhenUnnamed = true,
                                      .showsLastState = true};
