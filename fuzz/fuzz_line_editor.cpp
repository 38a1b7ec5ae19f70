// Fuzzes the line editor with key sequences: the line never exceeds 255
// characters, the cursor stays within it, and the reported effect matches
// what actually changed. Accepted lines go through parseLong as at the prompt.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/line_editor.h"
#include "platform/number.h"

using namespace console;

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "line editor: %s\n", what);
  std::abort();
}

// Bytes F0h..FEh stand for the editing keys; FFh takes the next two bytes as
// a raw key code; any other byte is that character.
constexpr uint16_t kSpecial[] = {
    kKeyLeft, kKeyRight,   kKeyHome,      kKeyEnd,       kKeyIns,   kKeyDel,
    kKeyCtrlLeft, kKeyCtrlRight, kKeyCtrlEnd, kKeyF1, kKeyCtrlBreak, 0x4800 /* Up */,
    0x4BE0 /* enhanced Left */, 0x00E0, 0x5400 /* Shift-F1 */,
};
static_assert(sizeof(kSpecial) / sizeof(kSpecial[0]) == 15);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LineEditor ed;
  ed.reset();
  for (size_t i = 0; i < size;) {
    uint8_t b = data[i++];
    uint16_t key;
    if (b == 0xFF) {
      if (size - i < 2) break;
      key = static_cast<uint16_t>(data[i] << 8 | data[i + 1]);
      i += 2;
    } else if (b >= 0xF0) {
      key = kSpecial[b - 0xF0];
    } else {
      key = charKey(b);
    }

    const std::string before = ed.line;
    const bool wasInsert = ed.insert;
    EditEffect e = ed.feed(key);

    check(ed.line.size() <= kMaxLineLength, "line longer than 255");
    check(ed.cursor <= ed.line.size(), "cursor beyond the line");
    check(e.oldLength == before.size(), "oldLength is not the previous length");
    check(e.shapeChanged == (ed.insert != wasInsert), "shapeChanged does not match the insert flag");
    if (e.redrawFrom == std::string::npos) {
      check(ed.line == before, "line changed without a redraw position");
    } else {
      check(e.redrawFrom <= before.size() && e.redrawFrom <= ed.line.size(), "redraw position beyond the line");
      check(ed.line.compare(0, e.redrawFrom, before, 0, e.redrawFrom) == 0, "change before the redraw position");
      check(ed.line.substr(e.redrawFrom, 1) != before.substr(e.redrawFrom, 1), "nothing changed at the redraw position");
    }

    if (e.action == EditAction::Break) check(ed.cursor == ed.line.size(), "break left the cursor inside the line");
    if (e.action != EditAction::None) {
      (void)parseLong(ed.line);
      ed.reset();
    }
  }
  return 0;
}
