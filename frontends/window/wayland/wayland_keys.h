// The Wayland window's keys, as xkbcommon reads them, as keyboard-BIOS key
// codes: the same codes the SDL window and the terminal give.
#pragma once

#include <cstdint>

// What one key press gives: nothing (a modifier alone, a key the PC keyboard
// buffer would not see), a code, or the Pause key's hold of the machine.
struct XkbKeyResult {
  enum Kind { None, Code, Pause } kind = None;
  uint16_t code = 0;
};

// A press of the key whose keysym (with the layout's levels applied) is
// `keysym` and which types `character` (0: none), with `modifiers`
// (keys::Modifier bits; Alt is the left Alt, not AltGr) held.
XkbKeyResult biosKeyFromXkb(uint32_t keysym, char32_t character, unsigned modifiers);
