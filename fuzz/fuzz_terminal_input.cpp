// Fuzzes what a terminal sends, answers and keys mixed, through the reply
// parser and then the key decoder, cut into reads as the input says: what
// the parser hands on is never more than it was fed, input with no escape or
// C1 control passes through unchanged, the report stays in range, and the
// decoder takes whatever is handed on.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/posix/terminal_keys.h"
#include "host/posix/terminal_replies.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "terminal input: %s\n", what);
  std::abort();
}

}  // namespace

// The first byte chooses the reads' length (1..16), the time between reads
// (none, a byte's time at 9600 baud, past the escape timeout, past the wait
// for a late answer) and whether a query is open; the rest is what the
// terminal sent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t readLength = (data[0] & 15) + 1;
  static const int64_t kGaps_ms[] = {0, 1, 40, 2500};
  const int64_t gap_ms = kGaps_ms[(data[0] >> 4) & 3];
  const bool asked = data[0] & 64;
  ++data;
  --size;

  posix::TerminalReplyParser parser;
  if (asked) parser.startQuery(0);
  int64_t now_ms = 0;
  TerminalKeyDecoder decoder;
  std::string passed;
  std::vector<uint16_t> codes;
  bool plain = true;  // no byte that can begin a sequence or an answer
  for (size_t at = 0; at < size; at += readLength) {
    const size_t end = at + readLength < size ? at + readLength : size;
    std::string handed;
    for (size_t i = at; i < end; ++i) {
      const uint8_t b = data[i];
      if (b == 0x1B || (b >= 0x80 && b <= 0x9F) || b == 0xC2) plain = false;
      parser.feed(b, now_ms, handed);
    }
    now_ms += gap_ms;
    const int64_t due = parser.deadline();
    check(due < 0 || due > now_ms - gap_ms, "a deadline already past");
    parser.tick(now_ms, handed);
    for (unsigned char b : handed) decoder.feed(b, codes);
    decoder.endOfRead(codes);
    passed += handed;
  }
  std::string last;
  parser.flush(last);
  passed += last;
  for (unsigned char b : last) decoder.feed(b, codes);
  decoder.timeout(codes);

  check(passed.size() <= size, "more handed on than fed");
  if (plain) check(passed == std::string(reinterpret_cast<const char*>(data), size), "plain input changed");
  const posix::TerminalReport& r = parser.report();
  check(r.knownCount >= 0 && r.knownCount <= 256, "palette entries out of range");
  check(r.cellWidth >= 0 && r.cellWidth < 4096 && r.cellHeight >= 0 && r.cellHeight < 4096, "cell size out of range");
  check(r.colourRegisters >= -1 && r.colourRegisters <= 65536, "colour registers out of range");
  check(r.mostSixelWidth >= 0 && r.mostSixelWidth < 65536, "sixel size out of range");
  for (int i = 0; i < 256; ++i) check(r.known[size_t(i)] || r.spelled[size_t(i)].empty(), "an unknown entry spelled");
  check(codes.size() <= 2 * passed.size() + 2, "more keys than bytes");
  return 0;
}
