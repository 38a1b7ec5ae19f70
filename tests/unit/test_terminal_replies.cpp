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
// rxvt-unicode 9.30: each palette entry ended by a lone ESC, then DA1.
const std::string kUrxvt =
    "\x1b]4;16;rgb:0000/0000/0000\x1b"
    "\x1b]4;17;rgb:0000/0000/cdcd\x1b"
    "\x1b[?1;2c";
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
      {"rxvt-unicode", kUrxvt, 2, true, 0, 0, false, false, -1, -1, -1},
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
    // Whole; one byte a read, a millisecond apart (9600 baud), the parser
    // ticked as the reader does; and cut at odd places, as a slow link gives them.
    std::vector<std::vector<std::string>> cuts = {{answer}, {}, {}};
    for (char c : answer) cuts[1].push_back(std::string(1, c));
    for (size_t at = 0; at < answer.size(); at += 7) cuts[2].push_back(answer.substr(at, 7));
    for (const auto& pieces : cuts) {
      SCOPED_TRACE(testing::Message() << row.name << " in " << pieces.size() << " pieces");
      posix::TerminalReplyParser parser;
      parser.startQuery(0);
      std::string passed;
      for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_FALSE(parser.ended());
        parser.tick(int64_t(i), passed);
        for (unsigned char b : pieces[i]) parser.feed(b, int64_t(i), passed);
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

// What a terminal sends, piece by piece, each `gap_ms` after the last byte
// before it.
struct Timed {
  int64_t gap_ms;
  std::string bytes;
};

// Feeds the pieces after a query sent at 0, whole or a byte a millisecond,
// ticking the parser at each deadline as the reader does, then long after
// the last; what was handed on (the keys).
std::string keysFrom(const std::vector<Timed>& pieces, bool byteAtATime, posix::TerminalReplyParser& parser) {
  std::string passed;
  int64_t now = 0;
  auto until = [&](int64_t when) {
    for (int64_t due; (due = parser.deadline()) >= 0 && due <= when;) parser.tick(due, passed);
  };
  for (const Timed& piece : pieces) {
    now += piece.gap_ms;
    for (unsigned char b : piece.bytes) {
      until(now);
      parser.feed(b, now, passed);
      if (byteAtATime) ++now;
    }
  }
  until(now + 60000);
  return passed;
}

// Hostile and late answers, whole and at 9600 baud: what reaches the keys
// must be the keys typed, and what came late is read as the answer it is.
TEST(TerminalReplies, LateCutAndEightBitAnswersNeverBecomeKeysNorSwallowThem) {
  const std::string da1 = "\x1b[?64;1c";
  const std::string entry16 = "\x1b]4;16;rgb:0000/0000/0000\x1b\\";
  const std::string entry17 = "\x1b]4;17;rgb:0000/0000/5f5f\x07";
  struct Case {
    const char* name;
    std::vector<Timed> sent;
    std::string keys;  // what must be handed on
    int entries;       // palette entries read from the answers
  };
  const std::string lateAnswers = kXtermVt340 + kKitty + entry17;
  const Case table[] = {
      // Cut anywhere, the rest 1.5 s late, then the key.
      {"cut inside an OSC", {{0, "\x1b]4;16;rgb:00"}, {1500, "00/0000/0000\x1b\\" + da1}, {100, "q"}}, "q", 1},
      {"cut inside ST", {{0, "\x1b]4;16;rgb:0000/0000/0000\x1b"}, {1500, "\\" + da1}, {100, "q"}}, "q", 1},
      {"cut after an answer's ESC", {{0, entry16 + "\x1b"}, {1500, "]4;17;rgb:00/00/5f\x1b\\" + da1}, {100, "q"}}, "q",
       2},
      {"cut at an answer's end", {{0, entry16}, {1500, entry17 + da1}, {100, "q"}}, "q", 2},
      {"cut inside a private CSI", {{0, entry16 + "\x1b[?2026;"}, {1500, "2$y" + da1}, {100, "q"}}, "q", 1},
      {"cut inside the cell size", {{0, entry16 + "\x1b[6;17"}, {1500, ";8t" + da1}, {100, "q"}}, "q", 1},
      {"cut after ESC [", {{0, entry16 + "\x1b["}, {1500, "6;17;8t" + da1}, {100, "q"}}, "q", 1},
      {"late string after DA1", {{0, da1 + "\x1b]4;16;rgb:00"}, {1500, "00/0000/0000\x1b\\"}, {100, "q"}}, "q", 1},
      // rxvt-unicode's lone-ESC ends, cut after one, the rest late.
      {"rxvt-unicode cut", {{0, "\x1b]4;16;rgb:0000/0000/0000\x1b"}, {1500, "\x1b]4;17;rgb:0000/0000/cdcd\x1b\x1b[?1;2c"},
       {100, "q"}}, "q", 2},
      {"rxvt-unicode, a key after a lone-ESC end", {{0, kUrxvt + "\x1b]4;18;rgb:0000/cdcd/0000\x1b"}, {1500, "q"}}, "q", 3},
      // Never finished: given up 2 s after its last byte; then keys are keys.
      {"cut short", {{0, "\x1b]4;16;rgb:00"}, {2100, "q"}}, "q", 0},
      {"never ended, long", {{0, "\x1b]4;16;" + std::string(100000, 'x')}, {200, "x\x1b[A"}}, "x\x1b[A", 0},
      // DA1 first, the answers after it; and a second set later.
      {"answers after DA1", {{0, "\x1b[?1;2c"}, {0, lateAnswers + "k" + lateAnswers}}, "k", 2},
      // 8-bit answers, with UTF-8 text typed around them (its continuation
      // bytes 0x9B, 0x9D are text, not controls).
      {"8-bit answers", {{0, "\x9b?64;1c"}, {0, "\xc3\x9b\x9d" "4;16;rgb:00/00/00\x9c\xe2\x80\x9d\x9c\x9b?62c"}},
       "\xc3\x9b\xe2\x80\x9d", 1},
      // A C1 CSI broken off, stray C1 controls: dropped.
      {"stray C1", {{0, "\x1b[?1c"}, {0, "\x9b?2\x01\x85z"}}, "\x01z", 0},
  };
  for (const Case& row : table) {
    for (bool byteAtATime : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.name << (byteAtATime ? ", at 9600 baud" : ", whole"));
      posix::TerminalReplyParser parser;
      parser.startQuery(0);
      EXPECT_EQ(keysFrom(row.sent, byteAtATime, parser), row.keys);
      EXPECT_EQ(parser.report().knownCount, row.entries);
    }
  }
}

// The keys a user types: Esc alone, arrows, Alt with a letter. An Esc
// waits for what follows only while answers are likely.
TEST(TerminalReplies, AnEscAloneIsAKeyAsSoonAsNoAnswerIsLikely) {
  struct Case {
    const char* name;
    bool asked;             // a query was sent at 0
    std::vector<Timed> sent;
    int64_t within_ms;      // the keys are all handed on this long after the last byte
    std::string keys;
  };
  const Case table[] = {
      {"Esc, nothing asked", false, {{500, "\x1b"}}, 30, "\x1b"},
      {"Esc after the answers ended", true, {{0, kXterm}, {500, "\x1b"}}, 30, "\x1b"},
      // The terminal answers nothing: an Esc waits until the late answers
      // would be over, 2 s after the query.
      {"Esc, a query unanswered", true, {{500, "\x1b"}}, 1500, "\x1b"},
      // Right after an answer's end, an Esc may be the next answer's.
      {"Esc just after an answer", false, {{0, kXterm + "\x1b"}}, 2000, "\x1b"},
      {"Esc a moment after an answer", false, {{0, kXterm}, {100, "\x1b"}}, 30, "\x1b"},
      {"arrow, Alt-x, Esc Esc while asked", true, {{100, "\x1b[A"}, {10, "\x1bx"}, {10, "\x1b\x1b"}}, 1900,
       "\x1b[A\x1bx\x1b\x1b"},
  };
  for (const Case& row : table) {
    for (bool byteAtATime : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.name << (byteAtATime ? ", a byte a millisecond" : ", whole"));
      posix::TerminalReplyParser parser;
      if (row.asked) parser.startQuery(0);
      // Fed, then ticked up to the time allowed: all keys are out by then.
      std::string passed;
      int64_t now = 0;
      for (const Timed& piece : row.sent) {
        now += piece.gap_ms;
        for (unsigned char b : piece.bytes) {
          parser.tick(now, passed);
          parser.feed(b, now, passed);
          if (byteAtATime) ++now;
        }
      }
      if (byteAtATime) --now;  // the last byte's time
      for (int64_t t = now; t <= now + row.within_ms; ++t) parser.tick(t, passed);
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
