// The terminal's answers to the palette, synchronized-output, graphics,
// cell-size and device-attributes query, as recorded from real terminals,
// whole and cut into pieces, with keys typed in between; and what hostile
// or late answers must not do: swallow keys, or become keys.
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
// xterm 379 as a VT340 with 256 colour registers: private registers (1070
// set), 256 registers of at most 1024, sixel (4) in the device attributes.
const std::string kXtermVt340 =
    "\x1b]4;16;rgb:0000/0000/0000\x1b\\"
    "\x1b[?2026;0$y\x1b[?1070;1$y\x1b[?1;0;256S\x1b[?1;0;1024S"
    "\x1b[?63;1;2;4;6;9;15;16;22;28c";
// kitty 0.26.5: the graphics query answered OK, 1070 unknown, a 9 x 18 cell.
const std::string kKitty =
    "\x1b]4;16;rgb:0000/0000/0000\x1b\\"
    "\x1b[?2026;2$y\x1b[?1070;0$y\x1b_Gi=7241;OK\x1b\\\x1b[6;18;9t\x1b[?62;c";
// tmux 3.3a: only the device attributes (it does hold a pane's redraw for
// synchronized output all the same).
const std::string kOnlyDa1 = "\x1b[?1;2c";

struct Recorded {
  const char* name;
  std::string answer;
  int entries;
  bool sync;
  int cellW, cellH;
  bool sixel, kitty;
  int registers, mostRegisters, mode1070;
  std::string terminalName = "";
};

TEST(TerminalReplies, RecordedAnswersWholeAndInPieces) {
  const Recorded table[] = {
      {"xterm", kXterm, 2, false, 0, 0, false, false, -1, -1, -1},
      {"xterm vt340", kXtermVt340, 1, false, 0, 0, true, false, 256, 1024, 1},
      {"kitty", kKitty, 1, true, 9, 18, false, true, -1, -1, 0},
      {"everything", kEverything, 3, true, 8, 17, false, false, -1, -1, -1},
      {"only DA1", kOnlyDa1, 0, true, 0, 0, false, false, -1, -1, -1},
      // XTVERSION's answers: Konsole 22.12.3, foot 1.13.1 (its name ended by
      // BEL here, as some terminals end strings).
      {"Konsole", "\x1bP>|Konsole 22.12.3\x1b\\\x1b[?62;22c", 0, true, 0, 0, false, false, -1, -1, -1,
       "Konsole 22.12.3"},
      {"foot", "\x1b[?2026;2$y\x1bP>|foot(1.13.1)\x07\x1b[?62;4;22c", 0, true, 0, 0, true, false, -1, -1, -1,
       "foot(1.13.1)"},
      // The same answers with 8-bit controls, and as UTF-8-encoded C1.
      {"8-bit C1", "\x9d" "4;16;rgb:00/00/00\x9c\x9b?1070;2$y\x9f" "Gi=7241;OK\x9c\x9b?64;1;4c", 1, true, 0, 0,
       true, true, -1, -1, 2},
      {"C1 as UTF-8", "\xc2\x9d" "4;16;rgb:00/00/00\xc2\x9c\xc2\x9b?64;1c", 1, true, 0, 0, false, false, -1, -1, -1},
      // Another image's answer, and an error, are not ours to take.
      {"kitty error", "\x1b_Gi=7241;ENOENT:no\x1b\\\x1b_Gi=1;OK\x1b\\\x1b[?1;0;-5S\x1b[?62c", 0, true, 0, 0, false,
       false, -1, -1, -1},
  };
  for (const Recorded& row : table) {
    const std::string& answer = row.answer;
    // Whole; one byte a read; and cut at odd places, as a slow link gives them.
    std::vector<std::vector<std::string>> cuts = {{answer}, {}, {}};
    for (char c : answer) cuts[1].push_back(std::string(1, c));
    for (size_t at = 0; at < answer.size(); at += 7) cuts[2].push_back(answer.substr(at, 7));
    for (const auto& pieces : cuts) {
      SCOPED_TRACE(testing::Message() << row.name << " in " << pieces.size() << " pieces");
      posix::TerminalReplyParser parser;
      std::string passed;
      for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_FALSE(parser.ended());
        for (unsigned char b : pieces[i]) parser.feed(b, passed);
      }
      const TerminalReport& r = parser.report();
      EXPECT_TRUE(r.ended);
      EXPECT_EQ(passed, "");
      EXPECT_EQ(r.knownCount, row.entries);
      EXPECT_EQ(r.syncOutput(), row.sync);
      EXPECT_EQ(r.cellWidth, row.cellW);
      EXPECT_EQ(r.cellHeight, row.cellH);
      EXPECT_EQ(r.sixel, row.sixel);
      EXPECT_EQ(r.kittyGraphics, row.kitty);
      EXPECT_EQ(r.colourRegisters, row.registers);
      EXPECT_EQ(r.mostColourRegisters, row.mostRegisters);
      EXPECT_EQ(r.privateRegistersMode, row.mode1070);
      EXPECT_EQ(r.terminalName, row.terminalName);
    }
  }
}

// Hostile and late answers, each fed whole and one byte at a time, then
// the parser's keys-after: what reaches the keys must be the keys typed.
TEST(TerminalReplies, LateBrokenAndEightBitAnswersNeverBecomeKeysNorSwallowThem) {
  struct Case {
    const char* name;
    std::string during;  // sent while the query is being waited for
    bool dropAtWaitEnd;  // the wait ended without the device attributes
    std::string after;   // sent afterwards, keys among late answers
    std::string keys;    // what must be handed on
  };
  const std::string lateAnswers = kXtermVt340 + kKitty + "\x1b]4;17;rgb:ff/ff/ff\x07";
  const Case table[] = {
      // An answer cut short: given up with the wait, the keys after it are keys.
      {"cut short", "\x1b]4;16;rgb:00", true, "q", "q"},
      {"cut short, long payload", "\x1b]4;16;" + std::string(100000, 'x'), true, "x\x1b[A", "x\x1b[A"},
      // DA1 first, the answers after it; and a second set later.
      {"answers after DA1", "\x1b[?1;2c", false, lateAnswers + "k" + lateAnswers, "k"},
      // 8-bit answers, with UTF-8 text typed around them (its continuation
      // bytes 0x9B, 0x9D are text, not controls).
      {"8-bit answers", "\x9b?64;1c", false, "\xc3\x9b\x9d" "4;16;rgb:00/00/00\x9c\xe2\x80\x9d\x9c\x9b?62c",
       "\xc3\x9b\xe2\x80\x9d"},
      // A C1 CSI broken off, stray C1 controls: dropped.
      {"stray C1", "\x1b[?1c", false, "\x9b?2\x01\x85z", "\x01z"},
  };
  for (const Case& row : table) {
    for (bool byteAtATime : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.name << (byteAtATime ? ", a byte at a time" : ", whole"));
      posix::TerminalReplyParser parser;
      std::string passed;
      for (unsigned char b : row.during) parser.feed(b, passed);
      if (row.dropAtWaitEnd) {
        EXPECT_FALSE(parser.ended());
        EXPECT_TRUE(parser.inString());
        parser.dropUnfinished();
      } else {
        EXPECT_TRUE(parser.ended());
      }
      for (unsigned char b : row.after) {
        parser.feed(b, passed);
        if (byteAtATime && !parser.holding()) parser.flush(passed);
      }
      parser.flush(passed);
      EXPECT_EQ(passed, row.keys);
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
  EXPECT_EQ(q, "\x1b]4;16;?\x1b\\\x1b]4;17;?\x1b\\\x1b]4;18;?\x1b\\\x1b[?2026$p\x1b[?1070$p\x1b[?1;1;0S\x1b[?1;4;0S\x1b[?2;4;0S"
               "\x1b_Gi=7241,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b_Ga=t,i=7242,s=1,v=1,t=d,f=24,q=1;AAAA\x1b\\"
               "\x1b_Ga=f,i=7242,s=1,v=1,t=d,f=24,X=1;AAAA\x1b\\\x1b_Ga=a,i=7242,c=2,q=1\x1b\\\x1b_Ga=d,d=I,i=7242,q=2\x1b\\"
               "\x1b[16t\x1b[14t\x1b[>0q\x1b[c");
  EXPECT_EQ(posix::terminalQuery(250, 100).find("\x1b]4;256;"), std::string::npos);
}

}  // namespace
