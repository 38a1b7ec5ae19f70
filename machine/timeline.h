// The machine's states as the display sees them: every DAC state the
// programs produce, stamped with the emulated time its writes ended at and
// the wall time the pace had it due, and screen memory whenever it changed.
// One thread (the machine's) publishes; any thread reads, without locks and
// without ever seeing a half-written state: each snapshot sits in a ring
// slot guarded by a sequence number (a seqlock), and its bytes are relaxed
// atomics, so a read that overlaps a write is detected and thrown away.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/vga.h"

namespace timeline {

// Snapshots kept: some 30 refreshes' worth at the fastest step the programs
// make (a rotation, about 1 ms of emulated time).
constexpr int kRing = 512;

// Due wall time of a state published with no pace kept.
constexpr int64_t kNoWallTime = 0;

struct DacState {
  uint64_t sequence;    // 0 for the first state published, then 1, 2, ...
  int64_t emulated_ps;  // when its last write happened
  int64_t due_ns;       // when the pace had that due (steady clock), or kNoWallTime
  uint8_t rgb[256][3];
};

// ---- The machine's side (one thread)

// Publishes vga::dacRgb as it stands, unless no data write reached the DAC
// since the last publication; and screen memory when vga::screenChanged.
// Nothing while no display watches. With no pace kept (due_ns kNoWallTime)
// a present shows only the newest states, so the DAC is published only in
// runs of kUnpacedRun_ps of emulated time, each begun once a present has
// asked for one (wanted()).
void publish(int64_t emulated_ps, int64_t due_ns);

// Two refreshes: more than a present can show before its newest state.
constexpr int64_t kUnpacedRun_ps = 28'600'000'000;

// ---- Any thread

// The pace the due times are kept at, in emulated picoseconds a wall
// nanosecond (1000 at the model's pace); 0 while none is kept.
void setPace(double emulatedPsPerWallNs);
double pace();

// A display reads the states (set by it once it shows them): the machine's
// main loop then runs its steps in batches short enough for it.
void setWatched(bool watched);
bool watched();

// A display that has presented asks for the next run of unpaced states.
void wanted();

// When a display that presents at times it knows ahead (a timer, or a
// present that waits for the vertical blank) reads the states next, and how
// far apart its reads come; an interval of 0 while it knows none. The main
// loop then ends its batches a while before each read: one wake-up a frame.
struct PresentTimes {
  int64_t next_ns;      // steady clock
  int64_t interval_ns;  // 0: not known
};
void setPresentTimes(PresentTimes times);
PresentTimes presentTimes();

// States published so far; the newest is sequence published() - 1.
uint64_t published();

// Reads state `sequence`; false when it is not published yet or already
// overwritten (kRing newer ones came since). `withColours` false reads
// only the times.
bool read(uint64_t sequence, DacState& out, bool withColours = true);

// The generation of the newest screen memory published (as readScreen counts
// them), or of one still being written.
uint64_t screenGeneration();

// Copies the newest screen memory published into `out` when it is newer than
// `generation` (0 at first) and updates that; false when nothing newer
// could be read.
bool readScreen(uint8_t out[vga::kScreenBytes], uint64_t& generation);

// For tests and tools: forgets everything published.
void reset();

}  // namespace timeline
