// The Wayland window's sizes: what it asks for first, and its buffers in
// device pixels for the size the compositor gives.
#pragma once

// The largest whole multiple of 320 x 240 that fits, with room to spare, an
// output of `width` x `height` device pixels at integer `scale`, in the
// compositor's units (its pixels over the scale); 2 when the output is not
// known (a width of 0).
int firstMultiple(int width, int height, int scale);

// A buffer for a window `width` x `height` in the compositor's units: at
// the fractional scale `scale120` (in 120ths) through a viewport, when not
// 0, with a buffer scale of 1; else at the outputs' integer `scale`.
struct BufferSize {
  int width, height;
  int bufferScale;  // for wl_surface.set_buffer_scale
};
BufferSize bufferSizeFor(int width, int height, int scale, int scale120);
