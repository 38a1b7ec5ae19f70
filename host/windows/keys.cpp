/*
 * Translates Windows key input into BIOS key codes by two routes. A virtual key is tried first
 * against keys handled by name, then the cursor and function keys, and last by its unshifted
 * character. A Text result sends the caller to the second route, which converts the typed
 * character through code page 437. Modifier bits must arrive without AltGr, or characters typed
 * with it would be taken for Alt or Ctrl combinations.
 */
#include "host/windows/keys.h"

#include <windows.h>

#include "machine/codepage.h"
#include "machine/keycodes.h"

using keys::Named;

namespace {

bool namedFromVirtualKey(unsigned vk, Named& key) {
  switch (vk) {
    case VK_UP: key = Named::Up; return true;
    case VK_DOWN: key = Named::Down; return true;
    case VK_LEFT: key = Named::Left; return true;
    case VK_RIGHT: key = Named::Right; return true;
    case VK_HOME: key = Named::Home; return true;
    case VK_END: key = Named::End; return true;
    case VK_PRIOR: key = Named::PageUp; return true;
    case VK_NEXT: key = Named::PageDown; return true;
    case VK_INSERT: key = Named::Insert; return true;
    case VK_DELETE: key = Named::Delete; return true;
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) {
    // Needs Named's F1 to F12 to be consecutive, as the virtual keys are: VK_F3 gives Named::F1 +
    // 2.
    key = Named(int(Named::F1) + int(vk - VK_F1));
    return true;
  }
  return false;
}

WinKey code(uint16_t c) { return {WinKey::Code, c}; }

}  // namespace

WinKey biosKeyFromVirtualKey(unsigned vk, char32_t unshifted, unsigned m) {
  switch (vk) {
    case VK_RETURN: return code(keys::enterKey(m));
    case VK_ESCAPE: return code(keys::kEscape);
    case VK_BACK: return code(keys::backspaceKey(m));
    case VK_TAB: return code(keys::tabKey(m));
    case VK_CANCEL: return code(keys::kCtrlBreak);  // Ctrl-Break
    case VK_PAUSE: return (m & keys::kCtrl) ? code(keys::kCtrlBreak) : WinKey{};
    // Modifiers alone and lock keys.
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_APPS:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      return {};
    default: break;
  }
  Named key;
  if (namedFromVirtualKey(vk, key)) return code(keys::namedKey(key, m));
  // The keypad's digits with Num Lock on, and its operators, type characters.
  if ((vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)) return {WinKey::Text, 0};
  if (unshifted >= 0x20 && unshifted < 0x7F) {
    char32_t ch = unshifted;
    // MapVirtualKeyW gives letters in upper case, so 'A' (0x41) becomes 'a' (0x61) before the Alt
    // and Ctrl lookups.
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    if (m & keys::kAlt) {
      uint16_t alt = keys::altKey(uint8_t(ch));
      return alt ? code(alt) : WinKey{};
    }
    if (m & keys::kCtrl) {
      uint16_t c;
      return keys::ctrlCharKey(ch, c) ? code(c) : WinKey{};  // else the buffer gets nothing
    }
  }
  return {WinKey::Text, 0};
}

uint16_t biosKeyFromChar(char32_t c) { return keys::charKey(cp437FromUnicode(c)); }

unsigned modifiersFromControlState(unsigned long state) {
  unsigned m = 0;
  // Right Alt alone is enough: even without Ctrl it gives no kAlt, and while held it also masks
  // Left Alt and both Ctrl keys, leaving only Shift.
  const bool altGr = (state & RIGHT_ALT_PRESSED) != 0;
  if (state & SHIFT_PRESSED) m |= keys::kShift;
  if (!altGr && (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED))) m |= keys::kCtrl;
  if (!altGr && (state & LEFT_ALT_PRESSED)) m |= keys::kAlt;
  return m;
}
