#include <gtest/gtest.h>

#include <string>

#include "host/posix/cut_sequences.h"

namespace {

// Whether `bytes` ends between sequences and characters with every sequence
// whole: no CSI broken by an ESC, no UTF-8 character broken by anything.
bool wellFormed(const std::string& bytes, std::string& why) {
  enum { Ground, Escape, Csi, String, StringEscape, Character } state = Ground;
  int due = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    const bool continuation = b >= 0x80 && b <= 0xBF;
    if (state == Character) {
      if (!continuation) return why = "a character broken at " + std::to_string(i), false;
      if (--due == 0) state = Ground;
      continue;
    }
    switch (state) {
      case Ground:
        if (b == 0x1B) state = Escape;
        else if (b >= 0xC0) state = Character, due = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        break;
      case Escape:
        state = b == '[' ? Csi : (b == ']' || b == 'P' || b == '_') ? String : Ground;
        break;
      case Csi:
        if (b == 0x1B) return why = "a CSI broken at " + std::to_string(i), false;
        if (b >= 0x40 && b <= 0x7E) state = Ground;
        break;
      case String:
        if (b == 0x1B) state = StringEscape;
        break;
      case StringEscape:
        state = b == '\\' ? Ground : String;
        break;
      default:
        break;
    }
  }
  if (state != Ground) why = "it ends inside a sequence or character";
  return state == Ground;
}

// A frame of each kind of thing the modes send, cut at every byte: what is
// sent of it and what ends the cut are whole, and a cut between sequences
// needs nothing.
TEST(CutSequences, AFrameCutAnywhereIsEndedWhole) {
  const std::string frame =
      "\x1b[?2026h\x1b]4;16;rgb:00/00/00\x1b\\\x1b[2;9H\x1b[38;5;16;48;5;24m\xE2\x96\x80 \x1b[48;5;17m  "
      "\x1bPq#1;2;0;0;0#1~~\x1b\\\x1b_Ga=f,i=7;AAAA\x1b\\\x1b(B\xF0\x9F\x98\x80x\x1b[0m\x1b[?2026l";
  for (size_t at = 1; at < frame.size(); ++at) {
    SCOPED_TRACE(testing::Message() << "cut after " << at << " bytes: ..." << frame.substr(at > 12 ? at - 12 : 0, 12));
    const std::string end = posix::endOfCut(frame, at);
    std::string why;
    EXPECT_TRUE(wellFormed(frame.substr(0, at) + end, why)) << why;
    EXPECT_LE(end.size(), posix::kMostCutEnd);
  }
  const struct {
    const char* after;  // the cut comes right after the first occurrence of this
    const char* end;
  } table[] = {
      {"\x1b[38;5", ";16;48;5;24m"},       // a CSI: its own rest, never an ESC
      {"\x1b[?2026h", ""},                 // between sequences
      {"\xE2\x96", "\x80"},                // a character's last byte
      {"\x1b]4;16;rgb:0", "\x1b\\"},       // a string: its ST
      {"rgb:00/00/00\x1b", "\\"},          // the string's ST half sent
      {"\x1bPq#1;2;0", "\x1b\\"},
      {"\x1b(", "\\"},                     // an escape with an intermediate
  };
  for (const auto& row : table) {
    const size_t at = frame.find(row.after) + std::string(row.after).size();
    EXPECT_EQ(posix::endOfCut(frame, at), row.end) << "after " << row.after;
  }
  // A CSI longer than the bound is ended by a final byte of its own.
  const std::string longCsi = "\x1b[" + std::string(200, '1') + "m";
  EXPECT_EQ(posix::endOfCut(longCsi, 3), "m");
}

}  // namespace
