// Fuzzes the line editor with key sequences: the line never exceeds 255
// characters, the cursor stays within it, and the reported effect matches
// what actually changed. Accepted lines go through parseLong as at the prompt.
// Screens of two widths, kept up to date from the effects, must show exactly
// the line after "? " with the cursor on the editor's.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/keycodes.h"
#include "runtime/line_editor.h"
#include "runtime/line_view.h"
#include "runtime/number.h"

using namespace console;

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "line editor: %s\n", what);
  std::abort();
}

// Plain loops, not the C library's memcmp, which the address sanitizer's
// interceptor checks at a cost each time; eight bytes a step.
uint64_t word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);  // a fixed size: one load, no call
  return w;
}

// The first `n` characters of `a` and `b` (both that long) are the same:
// 32 bytes a step with one branch, then eight, the last eight read again
// where they overlap rather than one byte at a time.
bool samePrefix(const char* a, const char* b, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const uint64_t diff = (word(a + i) ^ word(b + i)) | (word(a + i + 8) ^ word(b + i + 8)) |
                          (word(a + i + 16) ^ word(b + i + 16)) | (word(a + i + 24) ^ word(b + i + 24));
    if (diff != 0) return false;
  }
  for (; i + 8 <= n; i += 8)
    if (word(a + i) != word(b + i)) return false;
  return word(a + n - 8) == word(b + n - 8);
}

// The `n` characters from `p` are all spaces, read as samePrefix reads.
bool allSpaces(const char* p, size_t n) {
  constexpr uint64_t kSpaces = 0x2020202020202020;
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != ' ') return false;
    return true;
  }
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const uint64_t diff = (word(p + i) ^ kSpaces) | (word(p + i + 8) ^ kSpaces) | (word(p + i + 16) ^ kSpaces) |
                          (word(p + i + 24) ^ kSpaces);
    if (diff != 0) return false;
  }
  for (; i + 8 <= n; i += 8)
    if (word(p + i) != kSpaces) return false;
  return word(p + n - 8) == kSpaces;
}

// Bytes F0h..FEh stand for the editing keys; FFh takes the next two bytes as
// a raw key code; any other byte is that character.
constexpr uint16_t kSpecial[] = {
    keys::kLeft, keys::kRight,   keys::kHome,      keys::kEnd,       keys::kInsert,   keys::kDelete,
    keys::kCtrlLeft, keys::kCtrlRight, keys::kCtrlEnd, keys::kF1, keys::kCtrlBreak, 0x4800 /* Up */,
    0x4BE0 /* enhanced Left */, 0x00E0, 0x5400 /* Shift-F1 */,
};
static_assert(sizeof(kSpecial) / sizeof(kSpecial[0]) == 15);

// keys::charKey of every byte, worked out once rather than for every key.
struct CharKeys {
  uint16_t key[256];
  CharKeys() {
    for (int b = 0; b < 256; ++b) key[b] = keys::charKey(uint8_t(b));
  }
  uint16_t operator[](uint8_t b) const { return key[b]; }
};
const CharKeys kCharKeys;

// Two screens, 80 and 13 cells wide, as runs of cells in reading order from
// the row of "? ". What they show is the same: they differ only in the cells
// that exist, as a write that ends a row makes the next one and a move may
// not go below the rows there are, so the cells are kept once and what
// exists for each width. Room for "? ", the longest line and the next row.
constexpr size_t kCells = 2 + kMaxLineLength + 1 + 80;
struct Rows {
  size_t width;
  size_t size = 0;  // cells written or moved over
  size_t end = 0;   // the end of the last row they reach, a multiple of width
};
struct Screens {
  char cells[kCells] = {};
  size_t at = 0;
  Rows rows[2] = {{80}, {13}};

  // Cells past the narrower extent are blank: only writes put characters
  // in, and a write makes its cells exist at both widths.
  size_t size() const { return std::max(rows[0].size, rows[1].size); }
  void start() {
    cells[0] = '?';
    cells[1] = ' ';
    at = 2;
    for (Rows& r : rows) r = {r.width, 2, r.width};
  }
  // Makes the cells up to `end` exist at one width, blank where new.
  void reach(Rows& r, size_t end) {
    check(end <= kCells, "wrote far past the line");
    for (; r.size < end; ++r.size) cells[r.size] = ' ';
    while (r.end < r.size) r.end += r.width;
  }
  void write(const char* s, size_t n) {
    for (Rows& r : rows) reach(r, at + n);
    for (size_t i = 0; i < n; ++i) cells[at + i] = s[i];
    at += n;
    // Writing a row's last cell puts the cursor on the next row: it exists.
    for (Rows& r : rows)
      if (at == r.size && at == r.end) reach(r, at + 1);
  }
  void move(int n) {
    check(n >= 0 || size_t(-n) <= at, "moved before the line");
    at += n;
    for (Rows& r : rows) {
      check(at < r.end, "moved below the rows written");
      reach(r, at);
    }
  }
  void erase(int n) {
    for (size_t i = at, end = std::min(at + size_t(n), size()); i < end; ++i) cells[i] = ' ';
  }
  void expect(const LineEditor& ed) const {
    const size_t n = ed.line.size();
    for (const Rows& r : rows) check(r.size >= 2 + n, "screen does not show the line");
    check(samePrefix(cells + 2, ed.line.data(), n), "screen does not show the line");
    check(allSpaces(cells + 2 + n, size() - 2 - n), "stale characters after the line");
    check(at == 2 + ed.cursor, "screen cursor is not the editor's");
  }
};
Screens screens;

// The view only writes, moves and erases, asking the screen nothing; a
// question aborts.
constexpr host::TextScreen kCellScreen{
    true,
    [] { return check(false, "the view asked for the screen's width"), 0; },
    [] { return check(false, "the view asked for the cursor's column"), 0; },
    [](const char* s, size_t n) { screens.write(s, n); },
    [] {},
    [](int n) { screens.move(n); },
    [](int n) { screens.erase(n); },
    [] {},
    [](host::CursorShape) {},
    [] {},
    [] { return host::ScreenChange::None; },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LineEditor ed;  // its line's room made once, not for every input
  ed.reset();
  size_t shown = 0;
  screens.start();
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
      key = kCharKeys[b];
    }

    // The line before the key is what the screens show, checked after the
    // last key: no copy of it.
    const char* before = screens.cells + 2;
    const size_t beforeSize = ed.line.size();
    const bool wasInsert = ed.insert;
    EditEffect e = ed.feed(key);

    check(ed.line.size() <= kMaxLineLength, "line longer than 255");
    check(ed.cursor <= ed.line.size(), "cursor beyond the line");
    check(e.oldLength == beforeSize, "oldLength is not the previous length");
    check(e.shapeChanged == (ed.insert != wasInsert), "shapeChanged does not match the insert flag");
    if (e.redrawFrom == std::string::npos) {
      check(ed.line.size() == beforeSize && samePrefix(ed.line.data(), before, beforeSize),
            "line changed without a redraw position");
    } else {
      check(e.redrawFrom <= beforeSize && e.redrawFrom <= ed.line.size(), "redraw position beyond the line");
      check(samePrefix(ed.line.data(), before, e.redrawFrom), "change before the redraw position");
      const bool inNew = e.redrawFrom < ed.line.size(), inOld = e.redrawFrom < beforeSize;
      const bool changedThere = inNew != inOld || (inNew && ed.line[e.redrawFrom] != before[e.redrawFrom]);
      check(changedThere, "nothing changed at the redraw position");
    }

    showEdit(kCellScreen, ed, e, shown);
    screens.expect(ed);

    if (e.action == EditAction::Break) check(ed.cursor == ed.line.size(), "break left the cursor inside the line");
    if (e.action != EditAction::None) {
      (void)parseLong(ed.line);
      ed.reset();
      screens.start();
      shown = 0;
    }
  }
  return 0;
}
