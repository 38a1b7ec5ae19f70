// The window's own icon (_NET_WM_ICON on X11): the 48-pixel menu icon, made
// at build time by whirl-icon from the program's start picture, so that the
// window and the menu show the same picture.
#pragma once

// kWindowIconSize x kWindowIconSize pixels, 8-bit red, green, blue, row by
// row from the top.
extern const int kWindowIconSize;
extern const unsigned char kWindowIconRgb[];
