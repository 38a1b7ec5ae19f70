// Windows' keys against the keyboard BIOS's codes: virtual keys with
// modifiers, the characters they type, and the console's modifier state.
// Run under Wine by windows.sh; exit code 0 when every case holds.
#include <windows.h>

#include <cstdio>

#include "host/windows/keys.h"
#include "machine/keycodes.h"

namespace {

// The tables below pass these short names as modifier bits, joined with | when several keys are
// held.
constexpr unsigned S = keys::kShift, C = keys::kCtrl, A = keys::kAlt;

// One key press and what must come of it. The mapper receives vk, unshifted and modifiers. The
// code field counts only when kind is Code, so the 0 in Text and None rows is a filler, while the
// 0x0000 of Ctrl-Break is a real expectation.
struct Case {
  const char* what;
  unsigned vk;
  char32_t unshifted;
  unsigned modifiers;
  WinKey::Kind kind;
  uint16_t code;
};

// A code carries the scan code in its high byte and the character in its low byte. Enter is
// 0x1C0D, scan code 1C with carriage return 0D; Ctrl keeps the scan code and turns the character
// into line feed, 0x1C0A. Keys without a character, such as Left at 0x4B00, have a low byte of 0.
constexpr Case kCases[] = {
    {"Enter", VK_RETURN, '\r', 0, WinKey::Code, 0x1C0D},
    {"Ctrl-Enter", VK_RETURN, '\r', C, WinKey::Code, 0x1C0A},
    {"Esc", VK_ESCAPE, 0x1B, 0, WinKey::Code, 0x011B},
    {"Backspace", VK_BACK, 8, 0, WinKey::Code, 0x0E08},
    {"Shift-Tab", VK_TAB, '\t', S, WinKey::Code, 0x0F00},
    {"Left", VK_LEFT, 0, 0, WinKey::Code, 0x4B00},
    {"Ctrl-Left", VK_LEFT, 0, C, WinKey::Code, 0x7300},
    {"Ctrl-End", VK_END, 0, C, WinKey::Code, 0x7500},
    {"Insert", VK_INSERT, 0, 0, WinKey::Code, 0x5200},
    {"Delete", VK_DELETE, 0, 0, WinKey::Code, 0x5300},
    {"F1", VK_F1, 0, 0, WinKey::Code, 0x3B00},
    {"Shift-F1", VK_F1, 0, S, WinKey::Code, 0x5400},
    {"F12", VK_F12, 0, 0, WinKey::Code, 0x8600},
    {"Alt-F4", VK_F4, 0, A, WinKey::Code, 0x6B00},
    {"Alt-A", 'A', 'A', A, WinKey::Code, 0x1E00},
    {"Alt-1", '1', '1', A, WinKey::Code, 0x7800},
    {"Alt-comma: nothing", VK_OEM_COMMA, ',', A, WinKey::None, 0},
    {"Ctrl-C", 'C', 'C', C, WinKey::Code, 0x2E03},
    {"Ctrl-Shift-C", 'C', 'C', C | S, WinKey::Code, 0x2E03},
    {"Ctrl-[", VK_OEM_4, '[', C, WinKey::Code, 0x1A1B},
    {"Ctrl-2", '2', '2', C, WinKey::Code, 0x0300},
    {"Ctrl-semicolon: nothing", VK_OEM_1, ';', C, WinKey::None, 0},
    {"Ctrl-Break", VK_CANCEL, 0, C, WinKey::Code, 0x0000},
    {"Pause alone: nothing", VK_PAUSE, 0, 0, WinKey::None, 0},
    {"a types a character", 'A', 'A', 0, WinKey::Text, 0},
    {"Shift-a too", 'A', 'A', S, WinKey::Text, 0},
    {"keypad 5 with Num Lock", VK_NUMPAD5, 0, 0, WinKey::Text, 0},
    {"Shift alone", VK_SHIFT, 0, S, WinKey::None, 0},
    {"Ctrl alone", VK_CONTROL, 0, C, WinKey::None, 0},
    {"left Alt alone", VK_LMENU, 0, A, WinKey::None, 0},
    {"Caps Lock", VK_CAPITAL, 0, 0, WinKey::None, 0},
    {"Windows key", VK_LWIN, 0, 0, WinKey::None, 0},
};

// A character that arrives without its key, and the whole code it must give.
struct CharCase {
  char32_t c;
  uint16_t code;
};
// The accented e has no key of its own, so its scan code is 0 and only its code page 437 byte 0x82
// remains. The euro sign is not in that code page and must come out as a question mark, 0x3F.
// Character 0 gives the same code as Ctrl-2 above.
constexpr CharCase kChars[] = {{'a', 0x1E61}, {'A', 0x1E41}, {'7', 0x0837}, {' ', 0x3920},
                               {U'\u00e9', 0x0082}, {U'\u20ac', 0x353F}, {0, 0x0300}};

struct StateCase {
  unsigned long state;
  unsigned modifiers;
};
// Left and right keys must give the same bit, and the lock bits must give none. Windows reports
// AltGr as right Alt with left Ctrl, so that pair has to cancel out.
constexpr StateCase kStates[] = {
    {SHIFT_PRESSED, S},
    {LEFT_CTRL_PRESSED, C},
    {RIGHT_CTRL_PRESSED | SHIFT_PRESSED, C | S},
    {LEFT_ALT_PRESSED, A},
    {RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, 0},  // AltGr types characters
    {NUMLOCK_ON | CAPSLOCK_ON, 0},
};

}  // namespace

// A mismatch is counted and the run goes on, so one run reports them all.
int main() {
  int failures = 0;
  for (const Case& k : kCases) {
    WinKey got = biosKeyFromVirtualKey(k.vk, k.unshifted, k.modifiers);
    // A wrong kind fails by itself; codes are compared only when a code is expected.
    if (got.kind != k.kind || (k.kind == WinKey::Code && got.code != k.code)) {
      std::printf("FAIL %s: kind %d code %04X, not kind %d code %04X\n", k.what, int(got.kind), got.code,
                  int(k.kind), k.code);
      ++failures;
    }
  }
  for (const CharCase& k : kChars) {
    uint16_t got = biosKeyFromChar(k.c);
    if (got != k.code) {
      std::printf("FAIL character U+%04X: %04X, not %04X\n", unsigned(k.c), got, k.code);
      ++failures;
    }
  }
  for (const StateCase& k : kStates) {
    unsigned got = modifiersFromControlState(k.state);
    if (got != k.modifiers) {
      std::printf("FAIL control state %lX: modifiers %u, not %u\n", k.state, got, k.modifiers);
      ++failures;
    }
  }
  std::printf("%s\n", failures ? "key mapping: FAIL" : "key mapping: PASS");
  return failures ? 1 : 0;
}
