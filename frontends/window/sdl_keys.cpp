/*
 * Turns an SDL key press into a key code, or reports that its text event will carry the character.
 * biosKeyFromSdl tries the fixed keys first, then the keypad and named keys, then Alt or Ctrl with
 * a printable key. A plain printable key yields Text with no code, and biosKeysFromText makes the
 * codes from the event's UTF-8, so a caller needs both. Nothing is kept between calls.
 */
#include "frontends/window/sdl_keys.h"

#include "machine/codepage.h"
#include "machine/keycodes.h"

using keys::Named;

namespace {

unsigned modifierBits(uint16_t mod) {
  unsigned m = 0;
  if (mod & KMOD_SHIFT) m |= keys::kShift;
  if (mod & KMOD_CTRL) m |= keys::kCtrl;
  if (mod & KMOD_LALT) m |= keys::kAlt;  // AltGr types characters instead
  return m;
}

// Writes `key` only when it returns true. Keypad symbols count as cursor keys here, so digits have
// to be ruled out beforehand.
bool namedFromSym(SDL_Keycode sym, Named& key) {
  switch (sym) {
    case SDLK_UP: case SDLK_KP_8: key = Named::Up; return true;
    case SDLK_DOWN: case SDLK_KP_2: key = Named::Down; return true;
    case SDLK_LEFT: case SDLK_KP_4: key = Named::Left; return true;
    case SDLK_RIGHT: case SDLK_KP_6: key = Named::Right; return true;
    case SDLK_HOME: case SDLK_KP_7: key = Named::Home; return true;
    case SDLK_END: case SDLK_KP_1: key = Named::End; return true;
    case SDLK_PAGEUP: case SDLK_KP_9: key = Named::PageUp; return true;
    case SDLK_PAGEDOWN: case SDLK_KP_3: key = Named::PageDown; return true;
    case SDLK_INSERT: case SDLK_KP_0: key = Named::Insert; return true;
    case SDLK_DELETE: case SDLK_KP_PERIOD: key = Named::Delete; return true;
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    // Needs Named's F1 to F12 to be consecutive: SDLK_F3 gives F1 + 2.
    key = Named(int(Named::F1) + (sym - SDLK_F1));
    return true;
  }
  return false;
}

bool isKeypad(SDL_Keycode sym) { return sym >= SDLK_KP_1 && sym <= SDLK_KP_PERIOD; }

SdlKeyResult code(uint16_t c) { return {SdlKeyResult::Code, c}; }

}  // namespace

SdlKeyResult biosKeyFromSdl(SDL_Keycode sym, uint16_t mod) {
  unsigned m = modifierBits(mod);
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return code(keys::enterKey(m));
    case SDLK_ESCAPE: return code(keys::kEscape);
    case SDLK_BACKSPACE: return code(keys::backspaceKey(m));
    case SDLK_TAB: return code(keys::tabKey(m));
    case SDLK_PAUSE: case SDLK_CANCEL:
      if (m & keys::kCtrl) return code(keys::kCtrlBreak);
      return sym == SDLK_PAUSE ? SdlKeyResult{SdlKeyResult::Pause, 0} : SdlKeyResult{};
    default: break;
  }
  Named key;
  // With Num Lock on and no Shift, the keypad types digits (a text event follows).
  if (isKeypad(sym) && (mod & KMOD_NUM) && !(m & keys::kShift)) return {SdlKeyResult::Text, 0};
  // After the Num Lock test, or keypad 8 would be Up even when typing digits.
  if (namedFromSym(sym, key)) return code(keys::namedKey(key, m));

  if (sym >= 0x20 && sym < 0x7F) {
    uint8_t ch = uint8_t(sym);
    // Alt is tested before Ctrl, so with both held Alt decides, even when it has no code.
    if (m & keys::kAlt) {
      uint16_t alt = keys::altKey(ch);
      return alt ? code(alt) : SdlKeyResult{};
    }
    if (m & keys::kCtrl) {
      uint16_t c;
      return keys::ctrlCharKey(ch, c) ? code(c) : SdlKeyResult{};  // else the buffer gets nothing
    }
    return {SdlKeyResult::Text, 0};
  }
  // Modifiers alone, lock keys and keys the PC keyboard does not have.
  return {};
}

void biosKeysFromText(const char* utf8, std::vector<uint16_t>& out) {
  Utf8Decoder decoder;
  auto emit = [&](char32_t c) { out.push_back(keys::charKey(cp437FromUnicode(c))); };
  // A byte the decoder refuses goes out as the code point of its own value, not dropped.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p)
    if (!decoder.feed(*p, emit)) emit(*p);
  decoder.finish(emit);
}
