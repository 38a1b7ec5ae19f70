/*
 * Works out window and buffer sizes in integers, keeping nothing between calls.
 */
#include "frontends/window/wayland/wayland_sizes.h"

#include <algorithm>
#include <cstdint>

int firstMultiple(int width, int height, int scale) {
  if (width <= 0 || height <= 0) return 2;
  scale = std::max(scale, 1);
  // Each division rounds down: 1920 x 1080 at scale 1 gives min(1728 / 320, 972 / 240) = 4.
  return std::max(1, std::min(width / scale * 9 / 10 / 320, height / scale * 9 / 10 / 240));
}

BufferSize bufferSizeFor(int width, int height, int scale, int scale120) {
  // The protocol's rounding: half away from zero.
  if (scale120 > 0)
    return {int((int64_t(width) * scale120 + 60) / 120), int((int64_t(height) * scale120 + 60) / 120), 1};
  scale = std::max(scale, 1);
  return {width * scale, height * scale, scale};
}
