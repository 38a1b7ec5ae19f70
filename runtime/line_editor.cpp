#include "runtime/line_editor.h"

#include <algorithm>
#include <string_view>

#include "machine/keycodes.h"

namespace console {
namespace {

enum class Command {
  Accept,
  DeleteLeft,
  DeleteUnder,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  EraseToEnd,
  EraseLine,
  ToggleInsert,
  Tab,
  Ignore,             // ignored, but switches insert mode off (Ctrl-J)
  IgnoreKeepingMode,  // F1..F12, Ctrl-T
  Break,
  Beep,
  Type,
};

Command decodeExtended(uint8_t scan) {
  switch (scan) {
    case keys::kHome >> 8: return Command::Home;
    case keys::kLeft >> 8: return Command::Left;
    case keys::kRight >> 8: return Command::Right;
    case keys::kEnd >> 8: return Command::End;
    case keys::kInsert >> 8: return Command::ToggleInsert;
    case keys::kDelete >> 8: return Command::DeleteUnder;
    case keys::kCtrlLeft >> 8: return Command::WordLeft;
    case keys::kCtrlRight >> 8: return Command::WordRight;
    case keys::kCtrlEnd >> 8: return Command::EraseToEnd;
    case keys::kF11 >> 8:
    case keys::kF12 >> 8: return Command::IgnoreKeepingMode;
    default:
      if (scan >= (keys::kF1 >> 8) && scan <= (keys::kF10 >> 8)) return Command::IgnoreKeepingMode;
      return Command::Beep;
  }
}

Command decodeChar(uint8_t ch) {
  switch (ch) {
    case 0x0D: return Command::Accept;        // Enter, Ctrl-M
    case 0x08: return Command::DeleteLeft;    // Backspace, Ctrl-H
    case 0x1D: return Command::Left;          // Ctrl-]
    case 0x1C: return Command::Right;         // Ctrl-backslash
    case 0x0B: return Command::Home;          // Ctrl-K
    case 0x0E: return Command::End;           // Ctrl-N
    case 0x02: return Command::WordLeft;      // Ctrl-B
    case 0x06: return Command::WordRight;     // Ctrl-F
    case 0x05: return Command::EraseToEnd;    // Ctrl-E
    case 0x1B:                                // Esc
    case 0x15: return Command::EraseLine;     // Ctrl-U
    case 0x12: return Command::ToggleInsert;  // Ctrl-R
    case 0x09: return Command::Tab;           // Tab, Ctrl-I
    case 0x0A: return Command::Ignore;        // Ctrl-J
    case 0x14: return Command::IgnoreKeepingMode;  // Ctrl-T
    case 0x03: return Command::Break;         // Ctrl-C
    case 0x00:
    case 0x07:
    case 0x0C:
    case 0x1E:
    case 0x1F: return Command::Beep;
    default: return Command::Type;            // the remaining control chars too
  }
}

Command decode(uint16_t key) {
  if (key == keys::kCtrlBreak) return Command::Break;
  if (keys::isExtended(key)) return decodeExtended(key >> 8);
  return decodeChar(key & 0xFF);
}

// Keys that leave insert mode before acting.
bool endsInsertMode(Command c) {
  switch (c) {
    case Command::Accept:
    case Command::Left:
    case Command::Right:
    case Command::Home:
    case Command::End:
    case Command::WordLeft:
    case Command::WordRight:
    case Command::EraseToEnd:
    case Command::EraseLine:
    case Command::Ignore:
      return true;
    default:
      return false;
  }
}

// Keys that can change the line's characters; the rest only move the
// cursor or report, and need no copy of the old line.
bool mayChangeLine(Command c) {
  switch (c) {
    case Command::DeleteLeft:
    case Command::DeleteUnder:
    case Command::Right:  // at the end of the line it types a space
    case Command::EraseToEnd:
    case Command::EraseLine:
    case Command::Tab:
    case Command::Type:
      return true;
    default:
      return false;
  }
}

bool isWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void LineEditor::reset() {
  line.clear();
  cursor = 0;
  insert = false;
}

EditEffect LineEditor::feed(uint16_t key) {
  EditEffect effect;
  effect.oldLength = line.size();
  const bool wasInsert = insert;
  const Command command = decode(key);
  // What a key changes starts at the cursor or the character before it (the
  // whole line for EraseLine): the old tail from there, kept to find the
  // first character that changed, for the keys that can change one. On the
  // stack, a line being short (a longer one, never made here, on the heap).
  const bool changes = mayChangeLine(command);
  const size_t from = command == Command::EraseLine || cursor == 0 ? 0 : std::min(cursor - 1, line.size());
  char shortCopy[kMaxLineLength];
  std::string longCopy;
  std::string_view before;
  if (changes && line.size() - from <= kMaxLineLength) {
    before = std::string_view(shortCopy, line.copy(shortCopy, line.size() - from, from));
  } else if (changes) {
    longCopy = line.substr(from);
    before = longCopy;
  }

  // Writes one character at the cursor; false if the line is full.
  auto type = [&](char c) {
    if (insert || cursor == line.size()) {
      if (line.size() >= kMaxLineLength) return false;
      line.insert(cursor, 1, c);
    } else {
      line[cursor] = c;
    }
    ++cursor;
    return true;
  };

  if (endsInsertMode(command)) insert = false;

  switch (command) {
    case Command::Accept:
      effect.action = EditAction::Accept;
      break;
    case Command::DeleteLeft:
      // At the start of the line this takes the character under the cursor.
      if (cursor > 0) {
        line.erase(--cursor, 1);
      } else if (!line.empty()) {
        line.erase(0, 1);
      }
      break;
    case Command::DeleteUnder:
      if (cursor < line.size()) line.erase(cursor, 1);
      break;
    case Command::Left:
      if (cursor > 0) --cursor;
      break;
    case Command::Right:
      if (cursor < line.size()) {
        ++cursor;
      } else if (!type(' ')) {
        effect.beep = true;
      }
      break;
    case Command::Home:
      cursor = 0;
      break;
    case Command::End:
      cursor = line.size();
      break;
    case Command::WordLeft:
      while (cursor > 0 && !isWordChar(line[cursor - 1])) --cursor;
      while (cursor > 0 && isWordChar(line[cursor - 1])) --cursor;
      break;
    case Command::WordRight:
      while (cursor < line.size() && isWordChar(line[cursor])) ++cursor;
      while (cursor < line.size() && !isWordChar(line[cursor])) ++cursor;
      break;
    case Command::EraseToEnd:
      line.resize(cursor);
      break;
    case Command::EraseLine:
      line.clear();
      cursor = 0;
      break;
    case Command::ToggleInsert:
      insert = !insert;
      break;
    case Command::Tab:
      // Spaces one at a time; a full line stops them with a beep.
      for (size_t n = 8 - cursor % 8; n > 0; --n) {
        if (!type(' ')) {
          effect.beep = true;
          break;
        }
      }
      break;
    case Command::Ignore:
    case Command::IgnoreKeepingMode:
      break;
    case Command::Break:
      cursor = line.size();
      effect.action = EditAction::Break;
      break;
    case Command::Beep:
      effect.beep = true;
      break;
    case Command::Type:
      if (!type(static_cast<char>(key & 0xFF))) effect.beep = true;
      break;
  }

  effect.shapeChanged = insert != wasInsert;
  if (!changes) return effect;
  const std::string_view after = std::string_view(line).substr(from);
  auto [diffNew, diffOld] = std::mismatch(after.begin(), after.end(), before.begin(), before.end());
  if (diffNew != after.end() || diffOld != before.end()) {
    effect.redrawFrom = from + static_cast<size_t>(diffNew - after.begin());
  }
  return effect;
}

}  // namespace console
