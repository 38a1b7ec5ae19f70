#include "runtime/line_editor.h"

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

constexpr Command decodeChar(uint8_t ch) {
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

// decodeChar for every character, worked out when compiling.
struct CharCommands {
  Command command[256] = {};
  constexpr CharCommands() {
    for (int ch = 0; ch < 256; ++ch) command[ch] = decodeChar(uint8_t(ch));
  }
};
constexpr CharCommands kCharCommands;

Command decode(uint16_t key) {
  if (key == keys::kCtrlBreak) return Command::Break;
  if (keys::isExtended(key)) return decodeExtended(key >> 8);
  return kCharCommands.command[key & 0xFF];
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

bool isWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The smaller of two lengths, by value: std::min's references to
// temporaries cost a guarded stack frame under the address sanitizer.
size_t least(size_t a, size_t b) { return a < b ? a : b; }

// Erases the character at `p` and returns the first position that changed:
// the tail moves left one, so the first place where a character differed
// from its right neighbour, or the old last position, which went.
size_t eraseAt(std::string& line, size_t p) {
  size_t first = p;
  while (first + 1 < line.size() && line[first] == line[first + 1]) ++first;
  line.erase(p, 1);
  return first;
}

// Types `count` copies of `c` at `cursor`: inserted in insert mode,
// otherwise written over the line up to its end and added after it, as far
// as the line holds. Notes the first position that changed in `effect`, and
// a beep if the line was full before the last copy.
void typeAt(std::string& line, size_t& cursor, bool insert, char c, size_t count, EditEffect& effect) {
  const size_t n = line.size(), p = cursor;
  size_t over = 0, added = 0, first = std::string::npos;
  if (insert) {
    added = least(count, kMaxLineLength - n);
    // The tail moves right by `added`, behind the copies of `c`.
    for (size_t i = p; i < n && first == std::string::npos; ++i)
      if ((i < p + added ? c : line[i - added]) != line[i]) first = i;
  } else {
    over = least(count, n - p);
    added = least(count - over, kMaxLineLength - n);
    for (size_t i = p; i < p + over && first == std::string::npos; ++i)
      if (line[i] != c) first = i;
  }
  if (first == std::string::npos && added > 0) first = n;
  if (p == n) {
    line.append(added, c);  // typed at the end, the common case
  } else {
    line.replace(p, over, over + added, c);
  }
  cursor = p + over + added;
  effect.redrawFrom = first;
  if (over + added < count) effect.beep = true;
}

}  // namespace

void LineEditor::reset() {
  line.clear();
  line.reserve(kMaxLineLength);  // room for the longest line, made once
  cursor = 0;
  insert = false;
}

EditEffect LineEditor::feed(uint16_t key) {
  EditEffect effect;
  effect.oldLength = line.size();
  const bool wasInsert = insert;
  const Command command = decode(key);

  if (endsInsertMode(command)) insert = false;

  switch (command) {
    case Command::Accept:
      effect.action = EditAction::Accept;
      break;
    case Command::DeleteLeft:
      // At the start of the line this takes the character under the cursor.
      if (cursor > 0) {
        effect.redrawFrom = eraseAt(line, --cursor);
      } else if (!line.empty()) {
        effect.redrawFrom = eraseAt(line, 0);
      }
      break;
    case Command::DeleteUnder:
      if (cursor < line.size()) effect.redrawFrom = eraseAt(line, cursor);
      break;
    case Command::Left:
      if (cursor > 0) --cursor;
      break;
    case Command::Right:
      if (cursor < line.size()) {
        ++cursor;
      } else {
        typeAt(line, cursor, insert, ' ', 1, effect);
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
      if (cursor < line.size()) effect.redrawFrom = cursor;
      line.resize(cursor);
      break;
    case Command::EraseLine:
      if (!line.empty()) effect.redrawFrom = 0;
      line.clear();
      cursor = 0;
      break;
    case Command::ToggleInsert:
      insert = !insert;
      break;
    case Command::Tab:
      // Spaces to the next multiple of 8; a full line stops them with a beep.
      typeAt(line, cursor, insert, ' ', 8 - cursor % 8, effect);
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
      typeAt(line, cursor, insert, static_cast<char>(key & 0xFF), 1, effect);
      break;
  }

  effect.shapeChanged = insert != wasInsert;
  return effect;
}

}  // namespace console
