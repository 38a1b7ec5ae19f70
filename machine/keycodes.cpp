/*
 * Builds 16-bit key codes from characters and modifier bits. A character is looked up in the US
 * layout rows to find the key that types it, and the Ctrl and Alt forms reuse that lookup for
 * letters. Extended keys come from a table of ready codes instead. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "machine/keycodes.h"

#include <cstring>

namespace keys {

namespace {

// US layout, by rows: the character each scan code types unshifted and shifted.
struct ScanRow {
  // The key at index i has scan code firstScan + i, so both strings must follow the keys in scan
  // order: 'e' is at index 2 of row 10h, giving 12h.
  uint8_t firstScan;
  const char* plain;
  const char* shifted;
};
constexpr ScanRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// Normal, Shift, Ctrl, Alt codes of the extended keys, as scan codes.
constexpr uint8_t kNamed[][4] = {
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PageUp
    {0x51, 0x51, 0x76, 0xA1},  // PageDown
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F1..F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
};

}  // namespace

uint8_t scanCodeForChar(uint8_t ch) {
  switch (ch) {
    case ' ': return 0x39;
    case 0x0D: return 0x1C;
    case 0x0A: return 0x24;  // Ctrl-J
    case 0x08: return 0x0E;
    case 0x09: return 0x0F;
    case 0x1B: return 0x01;
    case 0x7F: return 0x0E;
    case 0x1C: return 0x2B;  // Ctrl-backslash
    case 0x1D: return 0x1B;  // Ctrl-]
    case 0x1E: return 0x07;  // Ctrl-^
    case 0x1F: return 0x0C;  // Ctrl-_
    default: break;
  }
  // 03h becomes 'c', found at index 3 of row 2Bh: 2Eh.
  if (ch >= 0x01 && ch <= 0x1A) ch = uint8_t('a' + ch - 1);
  for (const ScanRow& row : kRows) {
    // strchr also matches the terminating NUL, so a zero `ch` is refused here.
    if (const char* p = std::strchr(row.plain, ch); p && ch) return uint8_t(row.firstScan + (p - row.plain));
    if (const char* p = std::strchr(row.shifted, ch); p && ch) return uint8_t(row.firstScan + (p - row.shifted));
  }
  return 0;
}

uint16_t charKey(uint8_t ch) { return ch == 0 ? kCtrlAt : uint16_t(scanCodeForChar(ch) << 8 | ch); }

uint16_t altKey(uint8_t ch) {
  // '3' gives 7A00h; '0' comes after '9' on the row, hence 81h.
  if (ch >= '1' && ch <= '9') return uint16_t((0x78 + ch - '1') << 8);
  if (ch == '0') return 0x8100;
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return uint16_t(scanCodeForChar(ch | 0x20) << 8);
  return 0;
}

uint16_t enterKey(unsigned m) { return (m & kAlt) ? 0x1C00 : (m & kCtrl) ? 0x1C0A : kEnter; }
uint16_t backspaceKey(unsigned m) { return (m & kCtrl) ? 0x0E7F : kBackspace; }
uint16_t tabKey(unsigned m) { return (m & kShift) ? kShiftTab : kTab; }

bool ctrlCharKey(char32_t c, uint16_t& code) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') {
    // The range check comes first, so the narrowing loses nothing. 'c' (63h) gives 2E03h.
    code = uint16_t(scanCodeForChar(uint8_t(c)) << 8 | (c & 0x1F));
    return true;
  }
  switch (c) {
    case '[': code = 0x1A1B; return true;
    case ']': code = 0x1B1D; return true;
    case '\\': code = 0x2B1C; return true;
    case '6': case '^': code = 0x071E; return true;
    case '-': case '_': code = 0x0C1F; return true;
    case '2': case '@': case ' ': code = kCtrlAt; return true;  // an extended key
    default: return false;
  }
}

uint16_t namedKey(Named key, unsigned modifiers) {
  // Indexed by the enum's value, unchecked: the table's rows must keep the order of Named. F1 with
  // Shift gives 5400h.
  const uint8_t* codes = kNamed[int(key)];
  int column = (modifiers & kAlt) ? 3 : (modifiers & kCtrl) ? 2 : (modifiers & kShift) ? 1 : 0;
  return uint16_t(codes[column] << 8);
}

}  // namespace keys
