// Windows' keys as the keyboard BIOS's key codes, for the console's key
// events and the window's WM_KEYDOWN/WM_CHAR alike.
#pragma once

#include <cstdint>

struct WinKey {
  enum Kind {
    None,  // nothing for the key buffer: a modifier alone, a lock key, or a combination the PC ignores
    Code,  // `code` is the key
    Text,  // the key types a character: take it from the character the system gives
  };
  Kind kind = None;
  uint16_t code = 0;
};

// The key with virtual-key code `vk`. `unshifted` is the character the key
// types without modifiers on the current layout (MapVirtualKey's
// MAPVK_VK_TO_CHAR), 0 for none; `modifiers` are keys::Modifier bits, with
// AltGr already taken out (it types characters).
WinKey biosKeyFromVirtualKey(unsigned vk, char32_t unshifted, unsigned modifiers);

// The key code a typed character gives (from WM_CHAR or a console event).
uint16_t biosKeyFromChar(char32_t c);

// The keys::Modifier bits of the console's dwControlKeyState: Right Alt
// with Ctrl is AltGr, which counts as neither.
unsigned modifiersFromControlState(unsigned long state);
