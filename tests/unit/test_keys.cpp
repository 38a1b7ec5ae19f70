// Keys from the window and the terminal become the codes the keyboard BIOS gives.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <thread>

#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "runtime/keyboard.h"
#include "frontends/window/sdl_keys.h"
#include "frontends/window/wayland/wayland_keys.h"
#include "host/posix/terminal_keys.h"

namespace {

// Decodes a whole byte string, timing out at its end.
std::vector<uint16_t> decodeTerminalKeys(const std::string& bytes) {
  TerminalKeyDecoder decoder;
  std::vector<uint16_t> out;
  for (unsigned char b : bytes) decoder.feed(b, out);
  decoder.endOfRead(out);
  decoder.timeout(out);
  return out;
}

struct SdlCase {
  SDL_Keycode sym;
  uint16_t mod;
  SdlKeyResult::Kind kind;
  uint16_t code;
};

TEST(WindowKeys, MapOntoBiosCodes) {
  const SdlCase cases[] = {
      {SDLK_a, 0, SdlKeyResult::Text, 0},             // the character comes with the text event
      {SDLK_a, KMOD_LSHIFT, SdlKeyResult::Text, 0},
      {SDLK_c, KMOD_LCTRL, SdlKeyResult::Code, 0x2E03},  // Ctrl-C is a key
      {SDLK_h, KMOD_RCTRL, SdlKeyResult::Code, 0x2308},
      {SDLK_LEFTBRACKET, KMOD_LCTRL, SdlKeyResult::Code, 0x1A1B},
      {SDLK_x, KMOD_LALT, SdlKeyResult::Code, 0x2D00},
      {SDLK_F1, 0, SdlKeyResult::Code, 0x3B00},
      {SDLK_F1, KMOD_LSHIFT, SdlKeyResult::Code, 0x5400},
      {SDLK_F12, 0, SdlKeyResult::Code, 0x8600},
      {SDLK_LEFT, 0, SdlKeyResult::Code, 0x4B00},
      {SDLK_LEFT, KMOD_LCTRL, SdlKeyResult::Code, 0x7300},
      {SDLK_END, KMOD_LCTRL, SdlKeyResult::Code, 0x7500},
      {SDLK_INSERT, 0, SdlKeyResult::Code, 0x5200},
      {SDLK_DELETE, 0, SdlKeyResult::Code, 0x5300},
      {SDLK_RETURN, 0, SdlKeyResult::Code, 0x1C0D},
      {SDLK_ESCAPE, 0, SdlKeyResult::Code, 0x011B},
      {SDLK_BACKSPACE, 0, SdlKeyResult::Code, 0x0E08},
      {SDLK_TAB, 0, SdlKeyResult::Code, 0x0F09},
      {SDLK_PAUSE, KMOD_LCTRL, SdlKeyResult::Code, 0x0000},  // Ctrl-Break
      {SDLK_PAUSE, 0, SdlKeyResult::Pause, 0},               // the machine holds
      {SDLK_KP_8, KMOD_NUM, SdlKeyResult::Text, 0},
      {SDLK_KP_8, 0, SdlKeyResult::Code, 0x4800},
      // Modifiers and lock keys alone give nothing, so they never end the program.
      {SDLK_LSHIFT, KMOD_LSHIFT, SdlKeyResult::None, 0},
      {SDLK_RCTRL, KMOD_RCTRL, SdlKeyResult::None, 0},
      {SDLK_LALT, KMOD_LALT, SdlKeyResult::None, 0},
      {SDLK_LGUI, 0, SdlKeyResult::None, 0},
      {SDLK_CAPSLOCK, 0, SdlKeyResult::None, 0},
      {SDLK_NUMLOCKCLEAR, 0, SdlKeyResult::None, 0},
  };
  for (const SdlCase& c : cases) {
    SdlKeyResult r = biosKeyFromSdl(c.sym, c.mod);
    EXPECT_EQ(r.kind, c.kind) << "key " << c.sym << " mod " << c.mod;
    if (c.kind == SdlKeyResult::Code) {
      EXPECT_EQ(r.code, c.code) << "key " << c.sym << " mod " << c.mod;
    }
  }
}

TEST(WindowKeys, TextBecomesCodePage437Characters) {
  std::vector<uint16_t> out;
  biosKeysFromText("A\xC3\xA9\xE2\x82\xAC", out);  // "A", e acute, euro sign
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], 0x1E41);
  EXPECT_EQ(out[1] & 0xFF, 0x82);
  EXPECT_EQ(out[2] & 0xFF, '?');
}

// The Wayland window's keys: keysyms and characters as xkbcommon gives them
// with the layout's levels applied (Shift-a is "A", the keypad's 8 is KP_Up
// with Num Lock off), and the modifiers held.
struct XkbCase {
  uint32_t keysym;
  char32_t character;
  unsigned modifiers;
  XkbKeyResult::Kind kind;
  uint16_t code;
};

TEST(WaylandKeys, MapOntoBiosCodes) {
  using keys::kAlt, keys::kCtrl, keys::kShift;
  constexpr auto None = XkbKeyResult::None, Code = XkbKeyResult::Code, Pause = XkbKeyResult::Pause;
  const XkbCase cases[] = {
      {XKB_KEY_a, 'a', 0, Code, 0x1E61},
      {XKB_KEY_A, 'A', kShift, Code, 0x1E41},
      {XKB_KEY_c, 0x03, kCtrl, Code, 0x2E03},  // Ctrl-C is a key, whatever the character became
      {XKB_KEY_h, 0x08, kCtrl, Code, 0x2308},
      {XKB_KEY_bracketleft, 0x1B, kCtrl, Code, 0x1A1B},
      {XKB_KEY_at, 0, kCtrl | kShift, Code, 0x0300},  // Ctrl-@, extended: 0000h is Ctrl-Break
      {XKB_KEY_x, 'x', kAlt, Code, 0x2D00},
      {XKB_KEY_eacute, U'\u00E9', 0, Code, 0x0082},  // code page 437's e acute
      {XKB_KEY_EuroSign, U'\u20AC', 0, Code, 0x353F},  // none in code page 437: "?"
      {XKB_KEY_eacute, U'\u00E9', kCtrl, None, 0},
      {XKB_KEY_F1, 0, 0, Code, 0x3B00},
      {XKB_KEY_F1, 0, kShift, Code, 0x5400},
      {XKB_KEY_F12, 0, 0, Code, 0x8600},
      {XKB_KEY_Left, 0, 0, Code, 0x4B00},
      {XKB_KEY_Left, 0, kCtrl, Code, 0x7300},
      {XKB_KEY_End, 0, kCtrl, Code, 0x7500},
      {XKB_KEY_Insert, 0, 0, Code, 0x5200},
      {XKB_KEY_Delete, 0x7F, 0, Code, 0x5300},
      {XKB_KEY_Return, '\r', 0, Code, 0x1C0D},
      {XKB_KEY_KP_Enter, '\r', 0, Code, 0x1C0D},
      {XKB_KEY_Escape, 0x1B, 0, Code, 0x011B},
      {XKB_KEY_BackSpace, 0x08, 0, Code, 0x0E08},
      {XKB_KEY_Tab, '\t', 0, Code, 0x0F09},
      {XKB_KEY_ISO_Left_Tab, 0, kShift, Code, 0x0F00},  // Shift-Tab
      {XKB_KEY_Pause, 0, kCtrl, Code, 0x0000},            // Ctrl-Break
      {XKB_KEY_Break, 0, kCtrl, Code, 0x0000},
      {XKB_KEY_Pause, 0, 0, Pause, 0},                    // the machine holds
      {XKB_KEY_KP_8, '8', 0, Code, 0x0938},               // Num Lock on: the digit
      {XKB_KEY_KP_Up, 0, 0, Code, 0x4800},                // off: the arrow
      {XKB_KEY_KP_Delete, 0, 0, Code, 0x5300},
      // Modifiers and lock keys alone give nothing, so they never end the program.
      {XKB_KEY_Shift_L, 0, kShift, None, 0},
      {XKB_KEY_Control_R, 0, kCtrl, None, 0},
      {XKB_KEY_Alt_L, 0, kAlt, None, 0},
      {XKB_KEY_ISO_Level3_Shift, 0, 0, None, 0},  // AltGr
      {XKB_KEY_Super_L, 0, 0, None, 0},
      {XKB_KEY_Caps_Lock, 0, 0, None, 0},
      {XKB_KEY_Num_Lock, 0, 0, None, 0},
  };
  for (const XkbCase& c : cases) {
    const XkbKeyResult r = biosKeyFromXkb(c.keysym, c.character, c.modifiers);
    EXPECT_EQ(r.kind, c.kind) << std::hex << "keysym " << c.keysym << " modifiers " << c.modifiers;
    if (c.kind == Code) {
      EXPECT_EQ(r.code, c.code) << std::hex << "keysym " << c.keysym << " modifiers " << c.modifiers;
    }
  }
}

TEST(TerminalKeys, SequencesDecodeToBiosCodes) {
  const std::pair<std::string, std::vector<uint16_t>> cases[] = {
      {"a", {0x1E61}},
      {"\x03", {0x2E03}},
      {"\r", {0x1C0D}},
      {"\x7f", {0x0E08}},
      {"\x1b", {0x011B}},  // a lone Esc, once the timeout passes
      {"\x1b[A", {0x4800}},
      {"\x1b[D", {0x4B00}},
      {"\x1bOD", {0x4B00}},
      {"\x1b[1;5D", {0x7300}},
      {"\x1b[1;5C", {0x7400}},
      {"\x1b[1;5F", {0x7500}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
      {"\x1b[2~\x1b[3~", {0x5200, 0x5300}},
      {"\x1bOP\x1b[15~\x1b[24~", {0x3B00, 0x3F00, 0x8600}},
      {"\x1b[1;2P", {0x5400}},
      {"\x1b[[A", {0x3B00}},
      {"\x1bx", {0x2D00}},   // Alt-X: Esc and one character, alone in a read
      {"\x1b" "5", {0x7C00}},   // Alt-5
      {"\x1bx\x1b[A", {0x2D00, 0x4800}},
      {"\x1b" "56", {0x011B, 0x0035, 0x0036}},  // Esc typed fast before text: Esc, then the text
      {"\x1b" "ab", {0x011B, 0x0061, 0x0062}},
      {"\x1b[120;3u", {0x2D00}},       // Alt-X as "CSI u" spells it
      {"\x1b[27;3;120~", {0x2D00}},    // and as xterm's modifyOtherKeys
      {"\x1b[53;1u", {0x0035}},
      {"\x1b\x1b[A", {0x011B, 0x4800}},
      {"\xc3\xa9", {0x0082}},
      {"\x1b[200~", {}},  // unknown sequences are dropped
  };
  for (auto& [bytes, codes] : cases) {
    std::vector<uint16_t> got = decodeTerminalKeys(bytes);
    // Only the character byte matters for character keys; compare it alone there.
    ASSERT_EQ(got.size(), codes.size()) << testing::PrintToString(bytes);
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] & 0xFF) {
        EXPECT_EQ(got[i] & 0xFF, codes[i] & 0xFF) << testing::PrintToString(bytes);
      } else {
        EXPECT_EQ(got[i], codes[i]) << testing::PrintToString(bytes);
      }
    }
  }
}

TEST(KeyStrings, CharacterKeysGiveOneByteAndExtendedKeysTwo) {
  const std::pair<uint16_t, std::vector<uint8_t>> cases[] = {
      {0x1E41, {'A'}}, {0x2E03, {0x03}}, {0x3B00, {0x00, 0x3B}},
      {0x48E0, {0x00, 0x48}}, {0x0000, {0x00, 0x00}},
  };
  for (auto& [code, bytes] : cases) {
    KeyString s = keyStringFromCode(code);
    ASSERT_EQ(s.length, bytes.size()) << code;
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(s.bytes[i], bytes[i]) << code;
    EXPECT_FALSE(stringEquals(s, kEmptyString));
  }
  EXPECT_TRUE(stringEquals(KeyString{}, kEmptyString));
}

TEST(KeyBuffer, PollReturnsEmptyWithoutWaitingThenTheKey) {
  flushKeys();
  // Standard input counts as redirected until start-up looks; poll the buffer directly.
  EXPECT_FALSE(keybuf::waiting());
  keybuf::push(0x3B00);
  ASSERT_TRUE(keybuf::waiting());
  EXPECT_EQ(readKey(), 0x3B00);
  EXPECT_FALSE(keybuf::waiting());
  EXPECT_FALSE(keybuf::waitFor(1));
}

// The Pause key holds the machine until the next key, which is swallowed; a
// wait that began in the hold ends with it, from whichever thread the key
// comes. Keys after that are stored again.
TEST(KeyBuffer, PauseHoldsUntilTheNextKeyWhichIsNotStored) {
  flushKeys();
  keybuf::pause();
  EXPECT_TRUE(keybuf::paused());
  EXPECT_FALSE(keybuf::waitFor(20)) << "the hold goes on without a key";
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    keybuf::push(0x1E61);
  });
  EXPECT_TRUE(keybuf::waitFor(5000)) << "the key that ends the hold ends the wait";
  typist.join();
  EXPECT_FALSE(keybuf::paused());
  EXPECT_FALSE(keybuf::waiting()) << "the key that ended the hold is not stored";
  keybuf::push(0x1E61);
  EXPECT_EQ(readKey(), 0x1E61);

  // The page's control resumes without a key; resuming when not held does nothing.
  keybuf::pause();
  keybuf::resume();
  EXPECT_FALSE(keybuf::paused());
  keybuf::resume();
  EXPECT_FALSE(keybuf::waiting());
  EXPECT_FALSE(keybuf::waitFor(1)) << "outside a hold a wait needs a key";
}

}  // namespace
