// Keyboard-BIOS key codes: scan code in the high byte, character in the low
// byte; extended keys have character 00h. Shared by every key source.
#pragma once

#include <cstdint>

namespace keys {

enum Modifier : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

enum class Named {
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEscape = 0x011B;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kCtrlBreak = 0x0000;

// Scan code of the key that types ASCII character `ch` on a US keyboard
// (control characters: the key of their letter); 0 when there is none.
uint8_t scanCodeForChar(uint8_t ch);

// A character key: its scan code and `ch`.
uint16_t charKey(uint8_t ch);

// Alt with a letter or digit: 00h and the scan code; 0 when `ch` has none.
uint16_t altKey(uint8_t ch);

// Enter, Backspace and Tab with modifiers held.
uint16_t enterKey(unsigned modifiers);
uint16_t backspaceKey(unsigned modifiers);
uint16_t tabKey(unsigned modifiers);

// Ctrl with character key `c` (a letter either case, [ ] \ 6 ^ - _ 2 @ or
// space); false for the combinations that put nothing in the PC's buffer.
bool ctrlCharKey(char32_t c, uint16_t& code);

// An extended key with modifiers held (only one of Alt, Ctrl, Shift counts,
// in that order).
uint16_t namedKey(Named key, unsigned modifiers);

}  // namespace keys
