// Captures an X window over and over (`last_frames WINDOW OUT_DIR COUNT`,
// WINDOW an id in 0x-hex), keeping the last COUNT captures that differ from
// the one before, until SIGTERM; then writes them to OUT_DIR as 1.png (the
// newest), 2.png, ... and prints how many it took. For the end-to-end test
// of what a compositor's output (weston's X11 window) showed last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t endAsked = 0;
extern "C" void onTerm(int) { endAsked = 1; }

bool writePng(const std::string& path, const std::vector<uint8_t>& rgb, unsigned width, unsigned height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: last_frames WINDOW OUT_DIR COUNT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "last_frames: no X display\n");
    return 1;
  }
  const Window window = Window(std::strtoul(argv[1], nullptr, 0));
  const size_t count = size_t(std::max(1, std::atoi(argv[3])));
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    std::fprintf(stderr, "last_frames: no window %s\n", argv[1]);
    return 1;
  }
  const unsigned w = unsigned(attributes.width), h = unsigned(attributes.height);
  signal(SIGTERM, onTerm);
  // Kept as the server sends them, 32 bits a pixel (a 24-bit screen's
  // ZPixmap), and converted only when written: a capture costs a copy and a
  // comparison, so that none of a compositor's frames is missed.
  std::deque<std::vector<uint32_t>> kept;
  std::vector<uint32_t> pixels(size_t(w) * h);
  unsigned long taken = 0;
  while (!endAsked) {
    XImage* image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) break;
    if (image->bits_per_pixel != 32) {
      std::fprintf(stderr, "last_frames: %d bits a pixel, not 32\n", image->bits_per_pixel);
      return 1;
    }
    ++taken;
    for (unsigned y = 0; y < h; ++y)
      std::memcpy(&pixels[size_t(y) * w], image->data + size_t(y) * size_t(image->bytes_per_line), size_t(w) * 4);
    XDestroyImage(image);
    if (kept.empty() || kept.back() != pixels) {
      kept.push_back(pixels);
      if (kept.size() > count) kept.pop_front();
    }
  }
  XCloseDisplay(display);
  int n = 0;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    for (size_t i = 0; i < it->size(); ++i) {
      rgb[3 * i] = uint8_t((*it)[i] >> 16);
      rgb[3 * i + 1] = uint8_t((*it)[i] >> 8);
      rgb[3 * i + 2] = uint8_t((*it)[i]);
    }
    if (!writePng(std::string(argv[2]) + "/" + std::to_string(++n) + ".png", rgb, w, h)) return 1;
  }
  std::printf("%lu captures, the last %d that differ kept\n", taken, n);
  return 0;
}
