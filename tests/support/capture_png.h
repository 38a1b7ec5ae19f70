// A capture (PNG) read as 8-bit RGB, row by row, for the end-to-end tests'
// readers of what a window showed.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

struct Capture {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
};

// Reads `path`; false, with a line naming `tool` on standard error, when it
// cannot be read.
inline bool readCapture(const char* tool, const char* path, Capture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool, path);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool, path);
    return false;
  }
  out.width = int(image.width);
  out.height = int(image.height);
  return true;
}
