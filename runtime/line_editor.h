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
