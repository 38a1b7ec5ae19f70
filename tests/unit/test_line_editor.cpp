/*
 * Feeds sequences of BIOS key codes to a line editor and checks the text, the cursor, the insert
 * mode and the effect reported for the last key. The tables hold one case a row, and each row
 * starts with a new editor, so state builds up over the keys of a row but does not pass to the
 * next. One table looks at the resulting line, a second at the range the screen has to repaint,
 * and a last test at clearing an editor that has been used.
 */
#include "support/key_sequence.h"
#include "machine/keycodes.h"
#include "runtime/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace console;

using key_sequence::keys;

// Effects of a key as flags.
constexpr unsigned None = 0, Beep = 1, Accepts = 2, Breaks = 4, Shape = 8;

// Folds the effect into one bit mask, so a single comparison catches both a missing flag and an
// unexpected one. Enter in insert mode, for example, gives Accepts | Shape, 2 + 8 = 10. The
// repaint range is not part of the mask; RedrawRange checks it.
unsigned flagsOf(const EditEffect& e) {
  return (e.beep ? Beep : 0) | (e.action == EditAction::Accept ? Accepts : 0) |
         (e.action == EditAction::Break ? Breaks : 0) | (e.shapeChanged ? Shape : 0);
}

// One row of KeyTable. The line, cursor and mode are what all the keys together leave behind,
// while the flags belong to the last key alone. So "insert mode inserts" expects None, although
// the Ins key before the X did change the shape.
struct Case {
  const char* name;
  std::vector<uint16_t> keys;
  std::string line;
  // Counts from 0, and equals the line's length when the cursor stands after the last character.
  size_t cursor;
  bool insert;
  unsigned last;  // flags of the last key
};

// Exactly a full line: one more character is refused with a beep.
const std::string k255(255, 'x');
// Leaves room for five characters. A Tab at 250 aims for column 256, six spaces on, so it writes
// five, stops at 255 and beeps.
const std::string k250(250, 'x');
// The full line after its first character is overwritten with y. It copies k255, so it must stay
// below it: objects at namespace scope in one file are initialized in the order they are defined.
const std::string kY254 = [] {
  std::string s = k255;
  s[0] = 'y';
  return s;
}();

// A key may act, be ignored silently or beep, and the table keeps these apart: F1 and Ctrl-T give
// None, but Up and Ctrl-L give Beep. Whether a key ends insert mode is also fixed key by key:
// Home, Right and Enter end it, while Backspace, Del and Tab keep it.
TEST(LineEditor, KeyTable) {
  // Up and Shift-F1 have a zero low byte, which marks an extended key, and the editor has no use
  // for them. The third has E0h as its low byte and a scan code above it, so it acts as Left; the
  // same E0h without a scan code is typed as a character.
  const uint16_t kUp = 0x4800, kShiftF1 = 0x5400, kEnhancedLeft = 0x4BE0;
  // Word moves stop at the first character of a word. In "foo  bar-baz" the words start at 0, 5
  // and 9, so Ctrl-Left from the end at 12 goes to 9 and then to 5. A Tab in overwrite mode
  // replaces text: from column 1 of "abcdefghij" it blanks 1 to 7 and leaves "ij". Literals such
  // as "\xE9" "b" are split because b would otherwise be read as another hex digit.
  const std::vector<Case> cases = {
      {"typing appends", keys("abc"), "abc", 3, false, None},
      {"overwrite is the starting mode", keys("abc", keys::kHome, "X"), "Xbc", 1, false, None},
      {"insert mode inserts", keys("abc", keys::kHome, keys::kInsert, "X"), "Xabc", 1, true, None},
      {"Ins toggles the shape", keys("abc", keys::kInsert), "abc", 3, true, Shape},
      {"Ctrl-R toggles back", keys(keys::ctrlKey('R'), keys::ctrlKey('R')), "", 0, false, Shape},

      {"Backspace deletes left", keys("abc", keys::kLeft, keys::kBackspace), "ac", 1, false, None},
      {"Backspace at start deletes under", keys("abc", keys::kHome, keys::kBackspace), "bc", 0, false, None},
      {"Backspace on empty line", keys(keys::kBackspace), "", 0, false, None},
      {"Ctrl-H from another key", keys("abc", 0x2308), "ab", 2, false, None},
      {"Backspace keeps insert", keys("ab", keys::kInsert, keys::kBackspace), "a", 1, true, None},
      {"Del deletes under", keys("abc", keys::kHome, keys::kDelete), "bc", 0, false, None},
      {"Del at end does nothing", keys("abc", keys::kDelete), "abc", 3, false, None},
      {"Del keeps insert", keys("abc", keys::kHome, keys::kInsert, keys::kDelete), "bc", 0, true, None},

      {"Left moves", keys("abc", keys::kLeft, keys::kLeft), "abc", 1, false, None},
      {"Left stops at start", keys("a", keys::kLeft, keys::kLeft), "a", 0, false, None},
      {"Ctrl-] is Left", keys("abc", keys::ctrlKey(']')), "abc", 2, false, None},
      {"Right moves", keys("abc", keys::kHome, keys::kRight), "abc", 1, false, None},
      {"Ctrl-\\ is Right", keys("abc", keys::kHome, keys::ctrlKey('\\')), "abc", 1, false, None},
      {"Right at end types a space", keys("ab", keys::kRight), "ab ", 3, false, None},
      {"Right ends insert mode", keys("ab", keys::kHome, keys::kInsert, keys::kRight), "ab", 1, false, Shape},
      {"Home", keys("abc", keys::kHome), "abc", 0, false, None},
      {"Ctrl-K is Home", keys("abc", keys::ctrlKey('K')), "abc", 0, false, None},
      {"End", keys("abc", keys::kHome, keys::kEnd), "abc", 3, false, None},
      {"Ctrl-N is End", keys("abc", keys::kHome, keys::ctrlKey('N')), "abc", 3, false, None},
      {"Home ends insert mode", keys("abc", keys::kInsert, keys::kHome), "abc", 0, false, Shape},

      {"Ctrl-Left to start of word", keys("foo  bar-baz", keys::kCtrlLeft), "foo  bar-baz", 9, false, None},
      {"Ctrl-Left over punctuation", keys("foo  bar-baz", keys::kCtrlLeft, keys::kCtrlLeft), "foo  bar-baz", 5,
       false, None},
      {"Ctrl-Left from inside a word", keys("foo bar", keys::kLeft, keys::ctrlKey('B')), "foo bar", 4, false, None},
      {"Ctrl-Left without a word before", keys("  foo", keys::kHome, keys::kRight, keys::kCtrlLeft), "  foo", 0,
       false, None},
      {"Ctrl-Right to next word", keys("foo  bar-baz", keys::kHome, keys::kCtrlRight), "foo  bar-baz", 5, false,
       None},
      {"Ctrl-F over punctuation", keys("foo  bar-baz", keys::kHome, keys::ctrlKey('F'), keys::ctrlKey('F')),
       "foo  bar-baz", 9, false, None},
      {"Ctrl-Right without a next word", keys("foo  ", keys::kHome, keys::kCtrlRight), "foo  ", 5, false, None},
      {"word chars are ASCII letters and digits", keys("a_1\xE9" "b", keys::kCtrlLeft, keys::kCtrlLeft),
       "a_1\xE9" "b", 2, false, None},
      {"word move ends insert mode", keys("a b", keys::kInsert, keys::kCtrlLeft), "a b", 2, false, Shape},

      {"Ctrl-End erases to end", keys("abcdef", keys::kHome, keys::kRight, keys::kRight, keys::kCtrlEnd), "ab", 2,
       false, None},
      {"Ctrl-E erases to end", keys("abc", keys::kLeft, keys::ctrlKey('E')), "ab", 2, false, None},
      {"Esc erases the line", keys("abc", keys::kLeft, keys::kEscape), "", 0, false, None},
      {"Ctrl-U erases the line", keys("abc", keys::ctrlKey('U')), "", 0, false, None},
      {"Esc ends insert mode", keys("abc", keys::kInsert, keys::kEscape), "", 0, false, Shape},

      {"Tab from start", keys(keys::kTab), "        ", 8, false, None},
      {"Tab to next multiple of 8", keys("abc", keys::kTab), "abc     ", 8, false, None},
      {"Tab at a multiple of 8", keys("abcdefgh", keys::ctrlKey('I')), "abcdefgh        ", 16, false, None},
      {"Tab overwrites", keys("abcdefghij", keys::kHome, keys::kRight, keys::kTab), "a       ij", 8, false, None},
      {"Tab inserts, keeps insert", keys("ab", keys::kHome, keys::kInsert, keys::kTab), "        ab", 8, true, None},

      {"Ctrl-J ignored", keys("ab", keys::kLeft, keys::ctrlKey('J')), "ab", 1, false, None},
      {"Ctrl-J ends insert mode", keys("ab", keys::kInsert, keys::ctrlKey('J')), "ab", 2, false, Shape},
      {"Ctrl-T ignored", keys("ab", keys::kInsert, keys::ctrlKey('T')), "ab", 2, true, None},
      {"F1 ignored", keys("ab", keys::kInsert, keys::kF1), "ab", 2, true, None},
      {"F10 ignored", keys("ab", keys::functionKey(10)), "ab", 2, false, None},
      {"F11 ignored", keys("ab", keys::kF11), "ab", 2, false, None},
      {"F12 ignored", keys("ab", keys::kF12), "ab", 2, false, None},

      {"Enter accepts", keys("12", keys::kHome, keys::kEnter), "12", 0, false, Accepts},
      {"Ctrl-M accepts", keys("12", 0x320D), "12", 2, false, Accepts},
      {"Enter ends insert mode", keys("12", keys::kInsert, keys::kEnter), "12", 2, false, Accepts | Shape},
      {"Ctrl-C breaks at end of line", keys("abc", keys::kHome, keys::kCtrlC), "abc", 3, false, Breaks},
      {"Ctrl-Break breaks at end of line", keys("abc", keys::kLeft, keys::kInsert, keys::kCtrlBreak), "abc", 3, true,
       Breaks},

      {"other extended key beeps", keys("ab", kUp), "ab", 2, false, Beep},
      {"shifted F1 beeps", keys("ab", kShiftF1), "ab", 2, false, Beep},
      {"enhanced-keyboard extended key", keys("ab", kEnhancedLeft), "ab", 1, false, None},
      {"E0h without scan code is a character", keys(0x00E0), "\xE0", 1, false, None},
      {"NUL beeps", keys("a", keys::charKey(0)), "a", 1, false, Beep},
      {"BEL beeps", keys("a", 0x07), "a", 1, false, Beep},
      {"Ctrl-L beeps", keys(keys::ctrlKey('L')), "", 0, false, Beep},
      {"1Eh beeps", keys(0x1E), "", 0, false, Beep},
      {"1Fh beeps", keys(0x1F), "", 0, false, Beep},
      {"control chars typed",
       keys(0x01, 0x04, 0x0F, 0x10, 0x11, 0x13, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x7F, 0xFF),
       "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A\x7F\xFF", 13, false, None},
      {"only the low byte of a character key counts", keys(0x1E61), "a", 1, false, None},

      {"255 characters fit", keys(k255), k255, 255, false, None},
      {"the 256th character beeps", keys(k255, "y"), k255, 255, false, Beep},
      {"overwrite in a full line", keys(k255, keys::kHome, "y"), kY254, 1, false, None},
      {"insert in a full line beeps", keys(k255, keys::kHome, keys::kInsert, "y"), k255, 0, true, Beep},
      {"Right at end of a full line beeps", keys(k255, keys::kRight), k255, 255, false, Beep},
      {"Tab stops at a full line", keys(k250, keys::kTab), k250 + "     ", 255, false, Beep},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop, so neither text nor insert mode carries over from the row before.
    LineEditor ed;
    EditEffect last;
    for (uint16_t key : c.keys) {
      // Overwritten with each key, so the flags compared below are those of the final one.
      last = ed.feed(key);
    }
    EXPECT_EQ(ed.line, c.line);
    EXPECT_EQ(ed.cursor, c.cursor);
    EXPECT_EQ(ed.insert, c.insert);
    EXPECT_EQ(flagsOf(last), c.last);
  }
}

// What the screen must repaint after the last key: from redrawFrom on, and
// up to oldLength to blank a tail that went away.
TEST(LineEditor, RedrawRange) {
  // As redrawFrom it means that the text did not change and nothing needs repainting, as after a
  // cursor move or a refused character.
  constexpr size_t npos = std::string::npos;
  struct Redraw {
    const char* name;
    std::vector<uint16_t> keys;
    // Index of the first character that differs between the line before and after the last key,
    // which need not be where the cursor was.
    size_t redrawFrom;
    // Length of the line before the last key. When Ctrl-End cuts "abcd" to "a", the range from 1
    // to 4 covers the three characters to blank.
    size_t oldLength;
  };
  // Inserting an a at the start of "aab" gives "aaab", which first differs at index 2, so
  // repainting starts there and not at 0. Deleting from "aaa" gives 2 as well, the place where the
  // line became shorter. A Tab that writes spaces over spaces changes nothing and gives npos,
  // though the cursor moves.
  const std::vector<Redraw> cases = {
      {"append", keys("abc"), 2, 2},
      {"overwrite", keys("abc", keys::kLeft, keys::kLeft, "X"), 1, 3},
      {"overwrite with the same char", keys("abc", keys::kLeft, "c"), npos, 3},
      {"insert", keys("abc", keys::kHome, keys::kInsert, "X"), 0, 3},
      {"backspace", keys("abcd", keys::kLeft, keys::kBackspace), 2, 4},
      {"erase to end", keys("abcd", keys::kHome, keys::kRight, keys::kCtrlEnd), 1, 4},
      {"erase line", keys("abcd", keys::kEscape), 0, 4},
      {"erase empty line", keys(keys::kEscape), npos, 0},
      {"cursor move", keys("abcd", keys::kHome), npos, 4},
      {"Right at end", keys("ab", keys::kRight), 2, 2},
      {"refused char", keys(k255, "y"), npos, 255},
      // Within runs of one character the first change lies past the cursor.
      {"insert into a run", keys("aab", keys::kHome, keys::kInsert, "a"), 2, 3},
      {"backspace in a run", keys("aab", keys::kHome, keys::kRight, keys::kBackspace), 1, 3},
      {"delete in a run", keys("aaa", keys::kHome, keys::kDelete), 2, 3},
      {"Tab over spaces", keys("a       x", keys::kHome, keys::kRight, "\t"), npos, 9},
      {"Tab over spaces, then past the end", keys("a  x", keys::kLeft, "\t"), 3, 4},
  };
  for (const Redraw& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor ed;
    EditEffect last;
    for (uint16_t key : c.keys) last = ed.feed(key);
    EXPECT_EQ(last.redrawFrom, c.redrawFrom);
    // Holds for rows without a repaint too: the refused 256th character still reports 255.
    EXPECT_EQ(last.oldLength, c.oldLength);
  }
}

// Brings the line, the cursor and the mode away from their starting values first, so that each
// check after the reset has something to prove.
TEST(LineEditor, ResetStartsAFreshLineInOverwriteMode) {
  LineEditor ed;
  // Left ends the insert mode that Ins began, and leaves the cursor at 2.
  for (uint16_t key : keys("abc", keys::kInsert, keys::kLeft)) ed.feed(key);
  // Ins is a toggle, so this turns insert mode on again; had Left kept the mode, it would go off
  // here.
  ed.feed(keys::kInsert);
  // Stops the test if the mode is off, since the check after the reset would then pass without
  // showing anything.
  ASSERT_TRUE(ed.insert);
  ed.reset();
  EXPECT_EQ(ed.line, "");
  EXPECT_EQ(ed.cursor, 0u);
  EXPECT_FALSE(ed.insert);
}

}  // namespace
