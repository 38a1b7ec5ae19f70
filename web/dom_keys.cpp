/*
 * Turns the key name of a browser keyboard event and the modifier bits into a BIOS key code. Names
 * with their own rules are tried first, then the table of named keys, and what is left must be a
 * single character, which Alt, Ctrl or neither then maps. False means that the key gives no code.
 */
#include "web/dom_keys.h"

#include "machine/codepage.h"
#include "machine/keycodes.h"

using keys::Named;

namespace {

struct NamedDomKey {
  std::string_view key;
  Named named;
};

constexpr NamedDomKey kNamedKeys[] = {
    {"ArrowUp", Named::Up},       {"ArrowDown", Named::Down},     {"ArrowLeft", Named::Left},
    {"ArrowRight", Named::Right}, {"Home", Named::Home},          {"End", Named::End},
    {"PageUp", Named::PageUp},    {"PageDown", Named::PageDown},  {"Insert", Named::Insert},
    {"Delete", Named::Delete},    {"F1", Named::F1},              {"F2", Named::F2},
    {"F3", Named::F3},            {"F4", Named::F4},              {"F5", Named::F5},
    {"F6", Named::F6},            {"F7", Named::F7},              {"F8", Named::F8},
    {"F9", Named::F9},            {"F10", Named::F10},            {"F11", Named::F11},
    {"F12", Named::F12},
};

// The one Unicode character that `key` holds, or false when it names a key.
bool singleCharacter(std::string_view key, char32_t& c) {
  // Counts decoded characters, not bytes: a two-byte accented letter counts once, while "Shift"
  // counts five and is refused. Bytes the decoder does not take are counted as they stand.
  Utf8Decoder decoder;
  int count = 0;
  auto take = [&](char32_t decoded) {
    c = decoded;
    ++count;
  };
  for (unsigned char b : key)
    if (!decoder.feed(b, take)) take(b);
  decoder.finish(take);
  return count == 1 && c != Utf8Decoder::kReplacement;
}

}  // namespace

bool biosKeyFromDom(std::string_view key, unsigned m, uint16_t& code) {
  if (key == "Enter") return code = keys::enterKey(m), true;
  if (key == "Escape") return code = keys::kEscape, true;
  if (key == "Backspace") return code = keys::backspaceKey(m), true;
  if (key == "Tab") return code = keys::tabKey(m), true;
  // Ctrl-Break: browsers name it Pause, or Cancel when Ctrl is held.
  if (key == "Pause" || key == "Cancel") {
    // Pause without Ctrl gives no code.
    if (!(m & keys::kCtrl)) return false;
    code = keys::kCtrlBreak;
    return true;
  }
  for (const NamedDomKey& named : kNamedKeys) {
    if (key == named.key) {
      code = keys::namedKey(named.named, m);
      return true;
    }
  }
  char32_t c;
  if (!singleCharacter(key, c)) return false;  // Shift, CapsLock, Dead, Unidentified, ...
  // Tested before Ctrl, so Alt wins when both are held. altKey takes one byte, so characters from
  // 0x80 up are refused before the cast could cut them short.
  if (m & keys::kAlt) {
    if (c >= 0x80) return false;
    code = keys::altKey(uint8_t(c));
    return code != 0;
  }
  if (m & keys::kCtrl) return keys::ctrlCharKey(c, code);
  code = keys::charKey(cp437FromUnicode(c));
  return true;
}
