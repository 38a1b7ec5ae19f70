// Drawing into a window another program owns: the screensaver's, named by
// XSCREENSAVER_WINDOW. It stays its owner's: never moved, resized, mapped,
// unmapped or destroyed here, and no keys or pointer are taken from it.
#pragma once

#include <SDL.h>

// With SDL's video initialised: the window `id` wrapped for drawing, its
// size changes and its end watched; null when there is no such window.
SDL_Window* openSaverWindow(unsigned long id);

// Looks at each event for the window's end.
void watchSaverWindow(const SDL_Event& e);

// Whether the window has gone: destroyed by its owner.
bool saverWindowGone();
