// The window's X connection, when SDL drives X11.
#pragma once

// Xlib ends the process when its connection breaks; this ends the program
// the normal way instead (on the display thread, which never returns).
void catchXConnectionLoss();
