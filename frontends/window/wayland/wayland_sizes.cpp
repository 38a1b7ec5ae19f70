/*
 * Divides device pixels by the scale to choose a first size, and multiplies window units by it for
 * buffers.
 */
#include "frontends/window/wayland/wayland_sizes.h"

#include <algorithm>
#include <cstdint>

#include "frontends/window/scaler.h"

int firstMultiple(int width, int height, int scale) {
  // A scale of 0 would divide by zero below.
  scale = std::max(scale, 1);
  return firstScale(width / scale, height / scale);
}

BufferSize bufferSizeFor(int width, int height, int scale, int scale120) {
  // The protocol's rounding: half away from zero.
  if (scale120 > 0)
    return {int((int64_t(width) * scale120 + 60) / 120), int((int64_t(height) * scale120 + 60) / 120), 1};
  scale = std::max(scale, 1);
  return {width * scale, height * scale, scale};
}
