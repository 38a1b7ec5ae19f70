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

// Character keys, as the keyboard reports them.
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEscape = 0x011B;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kCtrlC = 0x2E03;
// Ctrl-Break: both codes 0.
constexpr uint16_t kCtrlBreak = 0x0000;
// Ctrl-2 (Ctrl-@): character 00h, an extended key with scan code 03h.
constexpr uint16_t kCtrlAt = 0x0300;

// Extended keys (character 00h, the scan code above it).
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kInsert = 0x5200;
constexpr uint16_t kDelete = 0x5300;
constexpr uint16_t kCtrlLeft = 0x7300;
constexpr uint16_t kCtrlRight = 0x7400;
constexpr uint16_t kCtrlEnd = 0x7500;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kF1 = 0x3B00;  // F1..F10 are 3Bh..44h
constexpr uint16_t kF10 = 0x4400;
constexpr uint16_t kF11 = 0x8500;
constexpr uint16_t kF12 = 0x8600;

// Function key n (1..12).
constexpr uint16_t functionKey(int n) {
  return n <= 10 ? uint16_t(kF1 + ((n - 1) << 8)) : uint16_t(kF11 + ((n - 11) << 8));
}

// Ctrl plus a letter A..Z (either case) or one of [ \ ] ^ _, as the character
// alone: the key's character is what the editor and the programs look at.
constexpr uint16_t ctrlKey(char c) { return uint16_t(c & 0x1F); }

// True for an extended key: character 00h, or E0h with a scan code.
constexpr bool isExtended(uint16_t code) {
  return (code & 0xFF) == 0x00 || ((code & 0xFF) == 0xE0 && (code >> 8) != 0);
}

// Scan code of the key that types ASCII character `ch` on a US keyboard
// (control characters: the key of their letter); 0 when there is none.
uint8_t scanCodeForChar(uint8_t ch);

// A character key: its scan code and `ch`. NUL gives Ctrl-2 (kCtrlAt), since
// 0000h is Ctrl-Break.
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
