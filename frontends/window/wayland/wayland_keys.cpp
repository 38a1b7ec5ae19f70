#include "frontends/window/wayland/wayland_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "machine/codepage.h"
#include "machine/keycodes.h"

using keys::Named;

namespace {

// The cursor block and the keypad with Num Lock off (or Shift held over it,
// which xkbcommon has already applied to the keysym).
bool namedFromKeysym(uint32_t sym, Named& key) {
  switch (sym) {
    case XKB_KEY_Up: case XKB_KEY_KP_Up: key = Named::Up; return true;
    case XKB_KEY_Down: case XKB_KEY_KP_Down: key = Named::Down; return true;
    case XKB_KEY_Left: case XKB_KEY_KP_Left: key = Named::Left; return true;
    case XKB_KEY_Right: case XKB_KEY_KP_Right: key = Named::Right; return true;
    case XKB_KEY_Home: case XKB_KEY_KP_Home: key = Named::Home; return true;
    case XKB_KEY_End: case XKB_KEY_KP_End: key = Named::End; return true;
    case XKB_KEY_Prior: case XKB_KEY_KP_Prior: key = Named::PageUp; return true;
    case XKB_KEY_Next: case XKB_KEY_KP_Next: key = Named::PageDown; return true;
    case XKB_KEY_Insert: case XKB_KEY_KP_Insert: key = Named::Insert; return true;
    case XKB_KEY_Delete: case XKB_KEY_KP_Delete: key = Named::Delete; return true;
    default: break;
  }
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) {
    key = Named(int(Named::F1) + int(sym - XKB_KEY_F1));
    return true;
  }
  return false;
}

XkbKeyResult code(uint16_t c) { return {XkbKeyResult::Code, c}; }

}  // namespace

XkbKeyResult biosKeyFromXkb(uint32_t sym, char32_t character, unsigned m) {
  switch (sym) {
    case XKB_KEY_Return: case XKB_KEY_KP_Enter: return code(keys::enterKey(m));
    case XKB_KEY_Escape: return code(keys::kEscape);
    case XKB_KEY_BackSpace: return code(keys::backspaceKey(m));
    case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab: return code(keys::tabKey(m));  // Shift-Tab is ISO_Left_Tab
    case XKB_KEY_Break: return code(keys::kCtrlBreak);  // Ctrl with Pause, on most layouts
    case XKB_KEY_Pause:
      return (m & keys::kCtrl) ? code(keys::kCtrlBreak) : XkbKeyResult{XkbKeyResult::Pause, 0};
    default: break;
  }
  Named key;
  if (namedFromKeysym(sym, key)) return code(keys::namedKey(key, m));
  // Latin-1 keysyms below 0x7F are their ASCII characters: Alt and Ctrl go
  // by the key's own character, not by what the character became with them.
  const bool ascii = sym >= 0x20 && sym < 0x7F;
  if (m & keys::kAlt) {
    const uint16_t alt = ascii ? keys::altKey(uint8_t(sym)) : 0;
    return alt ? code(alt) : XkbKeyResult{};
  }
  if (m & keys::kCtrl) {
    uint16_t c;
    return ascii && keys::ctrlCharKey(char32_t(sym), c) ? code(c) : XkbKeyResult{};
  }
  // Characters, the keypad's digits with Num Lock on among them; modifiers
  // alone, lock keys and keys the PC keyboard does not have type none.
  if (character >= 0x20 && character != 0x7F) return code(keys::charKey(cp437FromUnicode(character)));
  return {};
}
