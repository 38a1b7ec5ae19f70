// The terminal's answers to the palette, synchronized-output, cell-size and
// device-attributes query, as recorded from real terminals, whole and cut
// into pieces, with keys typed in between.
#include "host/posix/terminal_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using posix::TerminalReport;

// xterm 379: two palette entries (each answer ends as its question did),
// DECRQM "not recognised", no cell size (window ops are off), then DA1.
const std::string kXterm =
    "\x1b]4;16;rgb:0000/0000/0000\x07"
    "\x1b]4;100;rgb:8787/8787/0000\x1b\\"
    "\x1b[?2026;0$y"
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
// A terminal that answers everything: 8-bit components, synchronized output
// reset but known, the cell 8 x 17 pixels.
const std::string kEverything =
    "\x1b]4;16;rgb:00/00/00\x1b\\"
    "\x1b]4;100;rgb:87/87/00\x1b\\"
    "\x1b]4;200;rgb:ff/5f/d7\x1b\\"
    "\x1b[?2026;2$y"
    "\x1b[6;17;8t"
    "\x1b[?62;22c";
// tmux 3.3a: only the device attributes (it does hold a pane's redraw for
// synchronized output all the same).
const std::string kOnlyDa1 = "\x1b[?1;2c";

TEST(TerminalReplies, RecordedAnswersWholeAndInPieces) {
  for (const auto& [name, answer, entries, sync, cellW, cellH] :
       {std::tuple{"xterm", kXterm, 2, false, 0, 0}, std::tuple{"everything", kEverything, 3, true, 8, 17},
        std::tuple{"only DA1", kOnlyDa1, 0, true, 0, 0}}) {
    // Whole; one byte a read; and cut at odd places, as a slow link gives them.
    std::vector<std::vector<std::string>> cuts = {{answer}, {}, {}};
    for (char c : answer) cuts[1].push_back(std::string(1, c));
    for (size_t at = 0; at < answer.size(); at += 7) cuts[2].push_back(answer.substr(at, 7));
    for (const auto& pieces : cuts) {
      SCOPED_TRACE(testing::Message() << name << " in " << pieces.size() << " pieces");
      posix::TerminalReplyParser parser;
      std::string passed;
      for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_FALSE(parser.ended());
        for (unsigned char b : pieces[i]) parser.feed(b, passed);
      }
      const TerminalReport& r = parser.report();
      EXPECT_TRUE(r.ended);
      EXPECT_EQ(passed, "");
      EXPECT_EQ(r.knownCount, entries);
      EXPECT_EQ(r.syncOutput(), sync);
      EXPECT_EQ(r.cellWidth, cellW);
      EXPECT_EQ(r.cellHeight, cellH);
    }
  }
}

TEST(TerminalReplies, ColoursScaleToEightBitsAndKeepTheirSpelling) {
  std::string passed;
  TerminalReport r = posix::parseTerminalReplies({kXterm}, passed);
  EXPECT_TRUE(r.known[16]);
  EXPECT_TRUE(r.known[100]);
  EXPECT_FALSE(r.known[200]);
  EXPECT_EQ(r.colour[100], 0x878700u);
  EXPECT_EQ(r.spelled[100], "rgb:8787/8787/0000");
  r = posix::parseTerminalReplies({"\x1b]4;7;rgb:f/80/fff\x07", "\x1b]4;8;rgb:12345/0/0\x07", "\x1b]4;9;cmyk:0/0/0/0\x07",
                                   "\x1b]4;300;rgb:0/0/0\x07"},
                                  passed);
  EXPECT_EQ(r.colour[7], 0xFF80FFu);
  EXPECT_FALSE(r.known[8]);  // five digits
  EXPECT_FALSE(r.known[9]);  // not rgb:
  EXPECT_EQ(r.knownCount, 1);
  EXPECT_FALSE(r.ended);
}

TEST(TerminalReplies, KeysTypedDuringTheAnswersAreHandedOnInOrder) {
  std::string passed;
  TerminalReport r = posix::parseTerminalReplies(
      {"x\x1b]4;16;rgb:00", "00/0000/0000\x07\x1b[A", "\x1b[1;5C\x1b", "[?2026;4$y", "\x1b[6n\x1bq\x1b[?1;2c"}, passed);
  EXPECT_EQ(passed, "x\x1b[A\x1b[1;5C\x1b[6n\x1bq");
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.knownCount, 1);
  EXPECT_EQ(r.syncMode, 4);  // permanently reset: no
  EXPECT_FALSE(r.syncOutput());
  // An Esc still waiting for what follows when the answers are over.
  passed.clear();
  posix::parseTerminalReplies({kOnlyDa1, "\x1b"}, passed);
  EXPECT_EQ(passed, "\x1b");
}

TEST(TerminalReplies, TheQueryAsksForEachEntryThenEndsWithDeviceAttributes) {
  std::string q = posix::terminalQuery(16, 3);
  EXPECT_EQ(q, "\x1b]4;16;?\x1b\\\x1b]4;17;?\x1b\\\x1b]4;18;?\x1b\\\x1b[?2026$p\x1b[16t\x1b[c");
  EXPECT_EQ(posix::terminalQuery(250, 100).find("\x1b]4;256;"), std::string::npos);
}

}  // namespace
