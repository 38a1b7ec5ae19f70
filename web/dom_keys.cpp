#include "web/dom_keys.h"

#include "platform/codepage.h"
#include "platform/keycodes.h"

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
  if (key.empty()) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(key.data());
  size_t length = 1;
  if (p[0] >= 0xF0) length = 4, c = p[0] & 0x07;
  else if (p[0] >= 0xE0) length = 3, c = p[0] & 0x0F;
  else if (p[0] >= 0xC0) length = 2, c = p[0] & 0x1F;
  else if (p[0] < 0x80) c = p[0];
  else return false;
  if (key.size() != length) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    c = (c << 6) | (p[i] & 0x3F);
  }
  return true;
}

}  // namespace

bool biosKeyFromDom(std::string_view key, unsigned m, uint16_t& code) {
  if (key == "Enter") return code = keys::enterKey(m), true;
  if (key == "Escape") return code = keys::kEscape, true;
  if (key == "Backspace") return code = keys::backspaceKey(m), true;
  if (key == "Tab") return code = keys::tabKey(m), true;
  // Ctrl-Break: browsers name it Pause, or Cancel when Ctrl is held.
  if (key == "Pause" || key == "Cancel") {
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
  if (m & keys::kAlt) {
    if (c >= 0x80) return false;
    code = keys::altKey(uint8_t(c));
    return code != 0;
  }
  if (m & keys::kCtrl) return keys::ctrlCharKey(c, code);
  code = keys::charKey(cp437FromUnicode(c));
  return true;
}
