// Input on Windows: redirected standard input, read by a thread of its own
// so that a wait can end on a byte or a key, whichever comes first; and the
// console's keys, read as key events into the key buffer.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/host.h"
#include "host/windows/keys.h"
#include "host/windows/win.h"
#include "machine/key_buffer.h"

namespace {

struct Input {
  std::mutex mutex;            // guards everything below
  std::condition_variable changed;  // a byte came, the input ended, or a key was pushed
  std::deque<unsigned char> bytes;  // read and not yet taken
  bool ended = false;          // the reader found the end of the input
  bool readerStarted = false;
  int skipIf = -1;             // the byte skipInputByteIf asked to drop next, or -1
};
Input input;

void readerLoop(HANDLE h) {
  for (;;) {
    unsigned char chunk[512];
    DWORD n = 0;
    BOOL ok = h && h != INVALID_HANDLE_VALUE && ReadFile(h, chunk, sizeof chunk, &n, nullptr);
    {
      std::lock_guard<std::mutex> lock(input.mutex);
      if (!ok || n == 0) {
        input.ended = true;
      } else {
        input.bytes.insert(input.bytes.end(), chunk, chunk + n);
      }
    }
    input.changed.notify_all();
    if (!ok || n == 0) win::stayToTheEnd();
  }
}

void onKeyPushed() {
  { std::lock_guard<std::mutex> lock(input.mutex); }
  input.changed.notify_all();
}

// Under the lock: the reader runs.
void startReader() {
  if (input.readerStarted) return;
  input.readerStarted = true;
  keybuf::setPushListener(onKeyPushed);
  std::thread(readerLoop, win::inputHandle()).detach();
}

// Under the lock, with a byte waiting: it, or -2 when it was the one to skip.
int takeByte() {
  int b = input.bytes.front();
  input.bytes.pop_front();
  int skip = input.skipIf;
  input.skipIf = -1;
  return b == skip ? -2 : b;
}

// ---- the console's keys

DWORD savedInputMode = 0;

void restoreInputMode() { SetConsoleMode(win::inputHandle(), savedInputMode); }

void pushKeyEvent(const KEY_EVENT_RECORD& key) {
  const wchar_t ch = key.uChar.UnicodeChar;
  // A character composed with Alt and the keypad arrives as Alt is let go.
  if (!key.bKeyDown) {
    if (key.wVirtualKeyCode == VK_MENU && ch) keybuf::pushWaiting(biosKeyFromChar(ch));
    return;
  }
  // A character outside the PC's reach arrives as two halves: one '?'.
  if (ch >= 0xD800 && ch < 0xDC00) return;
  // Ctrl-Break reaches the program as the console's control event, whatever
  // the input mode; a key record of it as well would be a second break.
  if (key.wVirtualKeyCode == VK_CANCEL) return;
  const unsigned m = modifiersFromControlState(key.dwControlKeyState);
  const char32_t unshifted = char32_t(MapVirtualKeyW(key.wVirtualKeyCode, MAPVK_VK_TO_CHAR) & 0x7FFF);
  WinKey k = biosKeyFromVirtualKey(key.wVirtualKeyCode, unshifted, m);
  for (int i = 0; i < (key.wRepeatCount ? key.wRepeatCount : 1); ++i) {
    if (k.kind == WinKey::Code) keybuf::pushWaiting(k.code);
    else if (k.kind == WinKey::Text && ch) keybuf::pushWaiting(biosKeyFromChar(ch));
  }
}

// Takes every event the console holds now, without waiting.
void drainConsole(HANDLE h) {
  DWORD pending = 0;
  while (GetNumberOfConsoleInputEvents(h, &pending) && pending > 0) {
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!ReadConsoleInputW(h, records, 64, &n) || n == 0) return;
    for (DWORD i = 0; i < n; ++i)
      if (records[i].EventType == KEY_EVENT) pushKeyEvent(records[i].Event.KeyEvent);
  }
}

void consoleLoop(HANDLE h) {
  for (;;) {
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!ReadConsoleInputW(h, records, 64, &n)) win::stayToTheEnd();
    for (DWORD i = 0; i < n; ++i)
      if (records[i].EventType == KEY_EVENT) pushKeyEvent(records[i].Event.KeyEvent);
  }
}

}  // namespace

namespace win {

void startConsoleKeys() {
  HANDLE h = inputHandle();
  if (!GetConsoleMode(h, &savedInputMode)) return;
  host::addRestoreHook(restoreInputMode, true);
  // Keys as they are pressed: no line editing, no echo, Ctrl-C a key.
  SetConsoleMode(h, ENABLE_EXTENDED_FLAGS | (savedInputMode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)));
  drainConsole(h);
  std::thread(consoleLoop, h).detach();
}

}  // namespace win

namespace host {

int readInputByte() {
  std::unique_lock<std::mutex> lock(input.mutex);
  startReader();
  for (;;) {
    input.changed.wait(lock, [] { return !input.bytes.empty() || input.ended; });
    if (input.bytes.empty()) return -1;
    int b = takeByte();
    if (b != -2) return b;
  }
}

void skipInputByteIf(int byte) {
  std::lock_guard<std::mutex> lock(input.mutex);
  input.skipIf = byte;
}

int waitInputByteOrKey() {
  std::unique_lock<std::mutex> lock(input.mutex);
  startReader();
  for (;;) {
    input.changed.wait(lock, [] { return keybuf::waiting() || !input.bytes.empty() || input.ended; });
    if (keybuf::waiting()) return -2;
    if (input.bytes.empty()) return -1;
    int b = takeByte();
    if (b != -2) return b;
  }
}

void waitForKey(int timeout_ms) { keybuf::waitFor(timeout_ms); }

void waitForKeyUntil(int64_t deadline_ns) { keybuf::waitUntil(deadline_ns); }

}  // namespace host
