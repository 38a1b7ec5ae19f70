// Whether the window's display server draws with a GPU.
#pragma once

#include <SDL.h>

// False for an X server without direct rendering (Xvfb, say), where GL would
// run in software: two scaling passes and a read-back a frame. True for
// every other server, and when SDL cannot say.
bool displayHasGpu(SDL_Window* window);
