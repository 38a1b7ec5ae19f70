// The seam between the desktop's display (frontends/display.cpp) and what
// shows the emulated screen. A front-end is opened, shown frames and asked
// for input on one thread of its own (the display thread). Each call gets
// the front-end's `context`, its state, so that the functions reach no
// object of their own.
#pragma once

#include <cstdint>
#include <string>

constexpr int kFrameAtVblank = -1;

// A frame as the display composed it from the published states.
struct Frame {
  const uint32_t* pixels;     // 0x00RRGGBB, row by row as the beam showed them; null when not wanted
  const uint8_t* indices;     // the screen memory shown, 64,000 colour indices
  const uint8_t (*dac)[3];    // the newest DAC state shown (the only one, a frame at a time)
  // Each row's 256 colours (0x00RRGGBB) from the DAC state it shows, rows
  // of one state sharing one table.
  const uint32_t* const* rowColours;
  // The last frame, shown as the display closes at the end: `present`
  // returns once it is on the screen, as far as the front-end can tell.
  bool last = false;
  // The frame shows what the one before it showed: nothing has changed
  // since. A front-end may leave its picture as it is, unless it was lost
  // (uncovered, resized).
  bool same = false;
};

// How long the end waits for a window that shows the last state to present
// it (Frontend::showsLastState).
constexpr int kLastFrameWait_ms = 300;

struct Frontend {
  const char* name;
  void* context;
  // Opens the display; false when it cannot be had (no display server, say).
  // Sets the time between two presented frames (0: it presents none);
  // negative when present waits for the display's vertical blank itself:
  // minus the interval the display reports, or kFrameAtVblank when it
  // reports none.
  bool (*open)(void* context, const char* title, int* frame_us);
  // Shows one 320 x 200 frame.
  void (*present)(void* context, const Frame& frame);
  // Handles input for up to `timeout_ms` (until woken when negative),
  // pushing keys into the key buffer.
  void (*pollInput)(void* context, int timeout_ms);
  // Called from any thread: ends a pollInput wait at once. There is no
  // close: the display thread is left running to the process's end, and the
  // restore hooks put the screen back (the OS frees the rest).
  void (*wake)(void* context);
  // Whether the next present needs `Frame::pixels`; null: always. One that
  // draws from the indices, through the rows' colours or the DAC, spares the
  // conversion.
  bool (*wantsPixels)(void* context);
  // True when pollInput has nothing to handle (its keys come from elsewhere
  // and `wake` ends its wait): the display sleeps until the next frame.
  bool idleBetweenFrames = false;
  // True when a frame shows one DAC state, the newest, and not the beam's
  // rows each in its own (cells that take one colour a row pair, say).
  bool oneStatePerFrame = false;
  // True when the picture is drawn on a screen of its own (the terminal's
  // alternate screen): the user's text screen is left as it was at the end,
  // not cleared as the graphics mode's end clears it.
  bool keepsTextScreen = false;
  // Tried, in the table's order, when WHIRL_DISPLAY names no front-end; the
  // first of them is the default, and the only one a screensaver run tries
  // (the first not marked notForScreensaver).
  bool triedWhenUnnamed = false;
  // True for a window a user sits before: it shows the first-run warning of
  // flashing when the platform asks for it (platform::warningWanted).
  bool showsWarning = false;
  // Called on the display thread when the display is closed at the end, to
  // finish what the front-end writes (a file, say) before the process ends
  // without flushing anything; null when there is nothing to finish.
  void (*flush)(void* context) = nullptr;
  // True for a window that shows, as its last frame before it closes at the
  // end, the state of that moment, whole (the state the screenshot has),
  // rather than the beam's picture of a moment before.
  bool showsLastState = false;
  // True for a window that cannot be the screensaver's (XSCREENSAVER_WINDOW
  // names an X window): a screensaver run passes it by.
  bool notForScreensaver = false;
};

// The build's front-ends, one line each in the build's table
// (frontends/posix/frontend_table.cpp, frontends/windows/frontend_table.cpp),
// in the order messages name them and in which they are tried.
struct FrontendTable {
  const Frontend* const* entries;
  int count;
  const Frontend* const* begin() const { return entries; }
  const Frontend* const* end() const { return entries + count; }
};
extern const FrontendTable kFrontends;

// The names WHIRL_DISPLAY takes, from the table, in its order, each once:
// comma-separated.
std::string frontendNames();

// Why a front-end could not be opened, for the line written before the
// report: called by `open` when it returns false.
void noteOpenFailure(const char* frontend, const char* why);

// How the open front-end shows the picture ("palette mode", say), for
// WHIRL_STATS: called by `open` before it returns true.
void noteDisplayDetail(const char* detail);

// A presented frame reached the screen at `presented_ns` (the pace's clock,
// pace::wallNow_ns), on a display refreshing every `refresh_ns` (0: not
// known), as the compositor reports it: for WHIRL_STATS. Display thread only.
void notePresented(int64_t presented_ns, int64_t refresh_ns);

// The connection to the display went away under the open front-end (the X
// server ended, say): the program ends as if a key was pressed, with exit
// code 1 and a message. Called on the display thread, which must then never
// return to the front-end.
void displayLost(const char* why);
