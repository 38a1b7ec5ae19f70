// Line editing for console input as a pure state machine: keys go in, the
// line, the cursor and what the screen has to show come out. No I/O here.
//
// Keys are 16-bit keyboard-BIOS codes: high byte the scan code, low byte the
// character. A low byte of 00h, or E0h with a non-zero scan code, marks an
// extended key named by its scan code; any other key is a character key and
// only its low byte counts (Ctrl-H from anywhere is Backspace). 0000h is
// Ctrl-Break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace console {

constexpr size_t kMaxLineLength = 255;

// Character keys (scan code and character as the keyboard reports them).
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyCtrlC = 0x2E03;
constexpr uint16_t kKeyCtrlBreak = 0x0000;

// Extended keys.
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyIns = 0x5200;
constexpr uint16_t kKeyDel = 0x5300;
constexpr uint16_t kKeyCtrlLeft = 0x7300;
constexpr uint16_t kKeyCtrlRight = 0x7400;
constexpr uint16_t kKeyCtrlEnd = 0x7500;
constexpr uint16_t kKeyF1 = 0x3B00;  // F1..F10 are 3Bh..44h
constexpr uint16_t kKeyF10 = 0x4400;
constexpr uint16_t kKeyF11 = 0x8500;
constexpr uint16_t kKeyF12 = 0x8600;

// Function key n (1..12).
constexpr uint16_t functionKey(int n) {
  return n <= 10 ? static_cast<uint16_t>(kKeyF1 + ((n - 1) << 8))
                 : static_cast<uint16_t>(kKeyF11 + ((n - 11) << 8));
}

// The key for a character byte, e.g. one read from redirected input. A NUL
// byte becomes Ctrl-2 (scan 03h, character 00h), since 0000h means Ctrl-Break.
constexpr uint16_t charKey(uint8_t c) { return c == 0 ? 0x0300 : c; }

// Ctrl plus a letter A..Z (either case) or one of [ \ ] ^ _.
constexpr uint16_t ctrlKey(char c) { return static_cast<uint16_t>(c & 0x1F); }

enum class EditAction {
  None,
  Accept,  // Enter: the line is complete
  Break,   // Ctrl-C or Ctrl-Break: the cursor has gone to the end of the line
};

struct EditEffect {
  EditAction action = EditAction::None;
  size_t redrawFrom = std::string::npos;  // first position whose character changed
  size_t oldLength = 0;                   // line length before the key, to blank a shrunk tail
  bool beep = false;                      // BEL to be sounded
  bool shapeChanged = false;              // insert flag changed: update the cursor shape
};

struct LineEditor {
  std::string line;     // at most kMaxLineLength characters
  size_t cursor = 0;    // 0..line.size()
  bool insert = false;  // overwrite mode at the start of every line

  // A fresh empty line in overwrite mode.
  void reset();
  EditEffect feed(uint16_t key);
};

}  // namespace console
