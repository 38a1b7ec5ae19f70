// Window keys as keyboard-BIOS key codes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// What one key press gives: nothing (a modifier alone, a key the PC keyboard
// buffer would not see), a code, the character that the text event of the
// same press will carry, or the Pause key's hold of the machine.
struct SdlKeyResult {
  enum Kind { None, Code, Text, Pause } kind = None;
  uint16_t code = 0;
};

SdlKeyResult biosKeyFromSdl(SDL_Keycode sym, uint16_t modifiers);

// Key codes for the characters of one text-input event (UTF-8).
void biosKeysFromText(const char* utf8, std::vector<uint16_t>& out);
