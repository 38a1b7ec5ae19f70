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
  std::deque<std::vector<uint8_t>> kept;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  unsigned long taken = 0;
  while (!endAsked) {
    XImage* image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) break;
    ++taken;
    for (unsigned y = 0; y < h; ++y) {
      for (unsigned x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(image, int(x), int(y));
        uint8_t* to = &rgb[(size_t(y) * w + x) * 3];
        to[0] = uint8_t(p >> 16);
        to[1] = uint8_t(p >> 8);
        to[2] = uint8_t(p);
      }
    }
    XDestroyImage(image);
    if (kept.empty() || kept.back() != rgb) {
      kept.push_back(rgb);
      if (kept.size() > count) kept.pop_front();
    }
  }
  XCloseDisplay(display);
  int n = 0;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    if (!writePng(std::string(argv[2]) + "/" + std::to_string(++n) + ".png", *it, w, h)) return 1;
  std::printf("%lu captures, the last %d that differ kept\n", taken, n);
  return 0;
}
