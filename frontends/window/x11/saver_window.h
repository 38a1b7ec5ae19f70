// Drawing into a window another program owns: the screensaver's, named by
// XSCREENSAVER_WINDOW. It stays its owner's: never moved, resized, mapped,
// unmapped or destroyed here, and no keys or pointer are taken from it.
#pragma once

#include <SDL.h>

// With SDL's video initialised: the window `id` wrapped for drawing, its
// size changes and its end watched; null when there is no such window.
SDL_Window* openSaverWindow(unsigned long id);

// The program's own window, destroyed by another client (xdotool
// windowclose, say), ends as when it is closed: its end is watched the same
// way. Does nothing for a window that is not an X window.
void watchOwnWindow(SDL_Window* window);

// Looks at each event for the watched window's end.
void watchWindowEnd(const SDL_Event& e);

// Whether the watched window has gone: destroyed by its owner or another
// client; the X errors that follows from it are not reported.
bool watchedWindowGone();
