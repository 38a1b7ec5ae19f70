// The window's X connection, when SDL drives X11.
#pragma once

#include <SDL.h>

// Xlib ends the process when its connection breaks; this ends the program
// the normal way instead (on the display thread, which never returns).
void catchXConnectionLoss();

// Waits for the window's X connection itself, and a wake-up from any
// thread, in one poll: SDL's own wait reads the connection a dozen times
// over before and after each wait, where there is seldom anything to read.
class XEventWait {
 public:
  // False when the window is not an X window, or no wake-up can be made.
  bool open(SDL_Window* window);
  bool opened() const { return fd_ >= 0; }
  // Flushes what was asked of the server, then waits up to `timeout_ms`
  // (without end when negative) for events: already read, still on the
  // connection, or its end. A wake() ends the wait too. True when events
  // may be waiting for SDL to pump.
  bool wait(int timeout_ms);
  // From any thread: ends the wait now, or the next one at once.
  void wake();

 private:
  void* display_ = nullptr;  // the Display SDL opened
  int fd_ = -1, wakeFd_ = -1;
};
