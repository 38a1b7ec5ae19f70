// The keyboard BIOS's type-ahead buffer: 16-bit key codes (scan code in the
// high byte, character in the low byte), filled by whatever delivers keys
// (a window, a terminal, a page) and emptied by the key services.
#pragma once

#include <atomic>
#include <cstdint>

namespace keybuf {

// Keys waiting; one atomic load (acquire), so that the key poll's usual case
// costs one.
extern std::atomic<uint32_t> count;

// From any thread; dropped when the buffer is full, as on the PC.
void push(uint16_t code);
// As push, but waits for room: for a terminal, where a paste arrives at once
// and the sender, not a typist, would outrun the buffer.
void pushWaiting(uint16_t code);

inline bool waiting() { return count.load(std::memory_order_acquire) != 0; }

// Whether the oldest key waiting arrived at or before `time_ns` (steady
// clock): the key poll of a pass due then sees only such a key.
bool arrivedBy(int64_t time_ns);

// Removes the oldest key; false when there is none.
bool take(uint16_t& code);
// Waits for a key (for ever when `timeout_ms` is negative) without taking
// it; false when none came in time. Only where another thread pushes keys.
bool waitFor(int timeout_ms);
// As waitFor, until the monotonic clock (steady_clock) reaches `deadline_ns`.
bool waitUntil(int64_t deadline_ns);
// Empties the buffer.
void flush();

// The Pause key, as the keyboard BIOS took it: the machine holds until the
// next key, which ends the hold and is not stored (a push while paused, or
// resume). A wait that began during the hold returns when it ends.
void pause();
void resume();
// Ends any hold, then pushes `code`: for the key that ends the program when
// its window is closed or gone, which a hold must not swallow.
void pushEnding(uint16_t code);
// A plain load, as `count`: the key poll asks on every pass.
extern std::atomic<bool> held;
inline bool paused() { return held.load(std::memory_order_acquire); }

// Called after every push (from the pushing thread), so that a wait
// elsewhere, on a descriptor say, can wake for the key. Set once, at start.
using PushListener = void (*)();
void setPushListener(PushListener listener);

}  // namespace keybuf
