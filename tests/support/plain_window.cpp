// A plain X window owned by this process, for a screensaver module to draw
// into: `plain_window WIDTH HEIGHT` maps it, prints its id (0x-hex) and
// stays until SIGTERM. SIGUSR1 destroys the window while the owner lives on.
// `plain_window WIDTH HEIGHT input-only`: an InputOnly window, which nothing
// can draw into. `plain_window WIDTH HEIGHT keep`: a window at the bottom
// with no background, over which the screen keeps what the last window
// above it showed once that window has gone.
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
volatile sig_atomic_t destroyAsked = 0;
volatile sig_atomic_t endAsked = 0;
extern "C" void onUsr1(int) { destroyAsked = 1; }
extern "C" void onTerm(int) { endAsked = 1; }
}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "plain_window: no X display\n");
    return 1;
  }
  unsigned width = argc > 1 ? unsigned(std::atoi(argv[1])) : 400;
  unsigned height = argc > 2 ? unsigned(std::atoi(argv[2])) : 300;
  int screen = DefaultScreen(display);
  const bool inputOnly = argc > 3 && std::string(argv[3]) == "input-only";
  const bool keep = argc > 3 && std::string(argv[3]) == "keep";
  XSetWindowAttributes none{};
  none.background_pixmap = None;  // exposed, nothing is painted
  none.override_redirect = True;
  Window window = inputOnly ? XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0,
                                            InputOnly, CopyFromParent, 0, &none)
                  : keep    ? XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWBackPixmap | CWOverrideRedirect, &none)
                            : XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                                  BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "plain_window");
  XMapWindow(display, window);
  if (keep) XLowerWindow(display, window);
  XSync(display, False);
  std::printf("0x%lx\n", (unsigned long)window);
  std::fflush(stdout);
  signal(SIGUSR1, onUsr1);
  signal(SIGTERM, onTerm);
  bool destroyed = false;
  while (!endAsked) {
    if (destroyAsked && !destroyed) {
      XDestroyWindow(display, window);
      XSync(display, False);
      destroyed = true;
      std::printf("destroyed\n");
      std::fflush(stdout);
    }
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    usleep(20 * 1000);
  }
  XCloseDisplay(display);
  return 0;
}
