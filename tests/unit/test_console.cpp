/*
 * Drives the console's line input and line output against an in-memory character grid and a
 * scripted key list, so that what appears can be compared cell by cell. The screen callbacks write
 * into one global grid, and the key source records a snapshot of it before handing out a key.
 * Grid, keys and snapshots are shared, so a test calls start before it runs the console. The
 * closing tests make the console end the process.
 */
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_sequence.h"
#include "machine/keycodes.h"
#include "runtime/line_editor.h"

namespace {

using namespace console;
using host::CursorShape;
using host::TextScreen;

// A character grid with the PC's cursor rules, standing in for the terminal.
struct Grid {
  int width = 80;
  std::vector<std::string> rows{std::string()};
  int row = 0, col = 0;
  int beeps = 0;
  CursorShape shape = CursorShape::Normal;
  std::vector<CursorShape> shapes;  // every change, in order

  // Pads a short row with blanks up to the cursor. The wrap is immediate: at width 80 a character
  // put in column 79 leaves the cursor at column 0 of the next row.
  void put(char c) {
    std::string& r = rows[row];
    if (static_cast<int>(r.size()) <= col) r.resize(col + 1, ' ');
    r[col] = c;
    if (++col == width) newRow();
  }
  void newRow() {
    col = 0;
    if (++row == static_cast<int>(rows.size())) rows.emplace_back();
  }
  // Rows from `first` on, trailing blanks dropped.
  std::vector<std::string> text(int first = 0) const {
    std::vector<std::string> out;
    for (size_t i = first; i < rows.size(); ++i) {
      std::string r = rows[i];
      // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the row comes out
      // as an empty string.
      r.erase(r.find_last_not_of(' ') + 1);
      out.push_back(r);
    }
    return out;
  }
};

// Global because the screen's callbacks are lambdas without captures and can reach only objects of
// static storage.
Grid grid;
std::vector<uint16_t> pending;
size_t nextIndex = 0;

// Called whenever the console wants a key: also records what it showed.
struct Snapshot {
  std::string shown;  // the rows from the input's first row, joined
  int cursor;         // the cursor as a cell index from that row's start
};
std::vector<Snapshot> snapshots;
int inputRow = 0;

Snapshot snapshot() {
  std::string joined;
  for (int i = inputRow; i < static_cast<int>(grid.rows.size()); ++i) {
    std::string r = grid.rows[i];
    // Padding to full width keeps the index in the joined text equal to the cell index: at width
    // 20, column 3 two rows below the input row is 43.
    r.resize(grid.width, ' ');
    joined += r;
  }
  joined.erase(joined.find_last_not_of(' ') + 1);
  return {joined, (grid.row - inputRow) * grid.width + grid.col};
}

int nextKey() {
  // Taken before the end check, so the snapshot shows the effect of the previous key even when no
  // key is left.
  snapshots.push_back(snapshot());
  if (nextIndex == pending.size()) return -1;
  return pending[nextIndex++];
}

template <bool Editable>
constexpr TextScreen kGridScreen{
    Editable,
    [] { return grid.width; },
    [] { return grid.col; },
    [](const char* s, size_t n) {
      for (size_t i = 0; i < n; ++i) grid.put(s[i]);
    },
    [] { grid.newRow(); },
    [](int cells) {
      // Row and column are folded into one cell number so that a move can cross row edges: at
      // width 80, one cell back from row 1 column 0 is 79, which is row 0 column 79.
      int target = grid.row * grid.width + grid.col + cells;
      ASSERT_GE(target, 0);
      grid.row = target / grid.width;
      grid.col = target % grid.width;
      ASSERT_LT(grid.row, static_cast<int>(grid.rows.size())) << "moved below the written rows";
    },
    [](int cells) {
      // Blanks cells from the cursor on without moving it. Cells never written are skipped, since
      // they read as blank anyway.
      int at = grid.row * grid.width + grid.col;
      for (int i = 0; i < cells; ++i, ++at) {
        size_t r = at / grid.width, c = at % grid.width;
        if (r < grid.rows.size() && c < grid.rows[r].size()) grid.rows[r][c] = ' ';
      }
    },
    [] { ++grid.beeps; },
    [](CursorShape s) {
      grid.shape = s;
      grid.shapes.push_back(s);
    },
    [] {},
    [] { return host::ScreenChange::None; },
};

// Replaces all the shared state, so extra keys must be pushed onto pending after this call.
void start(std::vector<uint16_t> keys, int width = 80) {
  grid = Grid();
  grid.width = width;
  pending = std::move(keys);
  nextIndex = 0;
  snapshots.clear();
  inputRow = 0;
}

using key_sequence::keys;

// The layout of the question, of refused lines and of the accepted one, both
// edited in place and written once (redirected output).
TEST(Console, InputLongAsksAgainUntilTheLineConverts) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    int32_t value;
    std::vector<std::string> screen;
  };
  // The final empty string is the row below the accepted line. In the edited case two Lefts put
  // the cursor on the 2, inserting 9 gives 1923, and Home with Delete leaves 923. In the last case
  // Right on the empty line adds a blank, hence the two spaces before the 2.
  const std::vector<Case> cases = {
      {"empty line", keys("\r"), 0, {"?", ""}},
      {"plain value", keys("300000\r"), 300000, {"? 300000", ""}},
      {"type mismatch", keys("40000%\r7\r"), 7,
       {"? 40000%", "", "Type mismatch", "Redo from start", "? 7", ""}},
      {"overflow", keys("2147483648\r-2147483648\r"), INT32_MIN,
       {"? 2147483648", "", "Overflow", "Redo from start", "? -2147483648", ""}},
      {"trailing text", keys("12abc\r5,6\r&HFFFF\r"), -1,
       {"? 12abc", "", "Redo from start", "? 5,6", "", "Redo from start", "? &HFFFF", ""}},
      {"edited before Enter", keys("123", keys::kLeft, keys::kLeft, keys::kInsert, "9", keys::kHome, keys::kDelete, "\r"), 923,
       {"? 923", ""}},
      {"every attempt starts empty", keys("1x\r", keys::kRight, "2\r"), 2,
       {"? 1x", "", "Redo from start", "?  2", ""}},
  };
  for (bool live : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (live ? ", edited in place" : ", written once"));
      start(c.keys);
      int32_t value = live ? inputLong(kGridScreen<true>, nextKey, true)
                           : inputLong(kGridScreen<false>, nextKey, false);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(grid.text(), c.screen);
      EXPECT_EQ(grid.shape, CursorShape::Normal);
    }
  }
}

// After every key the screen shows "? " and the editor's line, with the
// cursor on the editor's position, also for lines running over several rows.
TEST(Console, EditedLineFollowsTheEditorAcrossRows) {
  const std::string k255(255, 'x');
  const std::string k100 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += char('a' + i % 26);
    return s;
  }();
  const uint16_t kBs = keys::kBackspace;
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
  };
  const std::vector<Case> cases = {
      {"typing and deleting", keys("12345", keys::kLeft, keys::kLeft, kBs, keys::kDelete, keys::kHome, kBs, keys::kEnd, "6")},
      {"insert and overwrite", keys("abc", keys::kHome, keys::kInsert, "XY", keys::kRight, "Z", keys::kInsert, "Q")},
      {"erasing", keys("hello world", keys::ctrlKey('B'), keys::kCtrlEnd, keys::kHome, keys::ctrlKey('E'), "ab", keys::kEscape, "c")},
      {"tab", keys("ab", keys::kTab, "c", keys::kHome, keys::kInsert, keys::kTab)},
      {"a full line", keys(k255, "y", keys::kHome, "Z", keys::kEnd, kBs, kBs, kBs, keys::kCtrlLeft, keys::ctrlKey('U'))},
      {"across row edges",
       keys(k100, keys::kHome, keys::kInsert, "12345", keys::kEnd, kBs, kBs, kBs, kBs, kBs, kBs, keys::kCtrlLeft, keys::kCtrlLeft,
            keys::kInsert, "-", keys::kCtrlEnd, keys::kRight, keys::kRight)},
  };
  for (int width : {80, 20, 7}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      std::vector<uint16_t> all = c.keys;
      all.push_back(keys::kEnter);
      start(all, width);
      std::string line = editLine(kGridScreen<true>, nextKey, true);
      // Replays the keys into an editor of our own to know what each
      // snapshot (taken before each key) should show.
      LineEditor ed;
      ed.reset();
      ASSERT_EQ(snapshots.size(), all.size());
      for (size_t i = 0; i < all.size(); ++i) {
        // The snapshot drops trailing blanks, so the expected line must too; blanks at the end of
        // the line are still checked through the cursor.
        std::string expected = ed.line;
        expected.erase(expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(snapshots[i].shown, expected) << "before key " << i;
        EXPECT_EQ(snapshots[i].cursor, static_cast<int>(ed.cursor)) << "before key " << i;
        // Fed only after the comparison, since snapshot i shows the effect of the keys before i.
        ed.feed(all[i]);
      }
      EXPECT_EQ(line, ed.line);
      EXPECT_EQ(grid.row * width + grid.col, static_cast<int>(line.size())) << "Enter leaves the cursor at the end";
    }
  }
}

TEST(Console, EditingShowsModeByCursorShapeAndBeeps) {
  start(keys("ab", keys::kInsert));
  pending.push_back(0x4800);  // Up: beeps
  pending.push_back(keys::kEnter);
  editLine(kGridScreen<true>, nextKey, true);
  EXPECT_EQ(grid.beeps, 1);
  using enum CursorShape;
  // Compares the full history, so a missing, repeated or reordered change fails even if the final
  // shape is right.
  EXPECT_EQ(grid.shapes, (std::vector<CursorShape>{Underline, Block, Underline, Normal}));

  start(keys(std::string(256, '1'), "\r"));
  EXPECT_EQ(editLine(kGridScreen<false>, nextKey, false), std::string(255, '1'));
  EXPECT_EQ(grid.beeps, 1) << "the refused 256th character beeps even when written once";
}

TEST(Console, PrintLineStartsANewRowWhenTheTextDoesNotFit) {
  struct Case {
    int column;
    size_t length;
    std::vector<std::string> screen;
  };
  const std::string a10(10, 'a');
  // Text that would pass the last column moves to a new row first, unless the cursor is already in
  // column 0: 70 + 10 = 80 fits, 70 + 11 = 81 does not, and 90 from column 0 simply wraps.
  const std::vector<Case> cases = {
      {0, 10, {a10, ""}},
      {70, 10, {std::string(70, '-') + a10, "", ""}},    // fills the row: the cursor wraps, then the line end
      {70, 11, {std::string(70, '-'), a10 + "a", ""}},  // one too many
      {0, 90, {std::string(80, 'a'), a10, ""}},         // wraps from column 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " + " + std::to_string(c.length));
    start({});
    for (int i = 0; i < c.column; ++i) grid.put('-');
    printLine(kGridScreen<true>, std::string(c.length, 'a'));
    EXPECT_EQ(grid.text(), c.screen);
  }
}

TEST(ConsoleDeathTest, EndOfInputWhileWaitingForALineIsAnError) {
  // In this style the child process runs the test from its beginning, so start is executed there
  // too and sets up the globals.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No Enter follows, so after the 2 nextKey returns -1 and the console must exit with 255 instead
  // of returning a partial number.
  start(keys("12"));
  EXPECT_EXIT(inputLong(kGridScreen<false>, nextKey, false), testing::ExitedWithCode(255), "Unprintable error");
}

TEST(ConsoleDeathTest, BreakEndsTheProgramNormally) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  start(keys("12", keys::kCtrlC));
  EXPECT_EXIT(inputLong(kGridScreen<true>, nextKey, true), testing::ExitedWithCode(0), "");
}

}  // namespace
