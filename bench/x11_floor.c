/* The floor of the X11 window's cost: the least a program can do to show
 * the same animation. A 320 x 200 picture of colour indices, its 256-colour
 * palette rotated one entry a step at the model's pace (980 steps a second),
 * and at 60 frames a second each frame's colour table built, the picture
 * converted through it and scaled by nearest pixel, 3x across and to the
 * 4:3 shape's 720 rows down, into an XShm image of 960 x 720, and put into
 * the window; one thread, one wake-up a frame.
 * Runs until killed (bench/window_cost.sh measures it beside the program).
 * Usage: x11_floor [seconds]  (0 or none: until killed) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

enum { kWidth = 320, kHeight = 200, kOutWidth = kWidth * 3, kOutHeight = 720 };

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 0;
  Display* display = XOpenDisplay(NULL);
  if (!display || !XShmQueryExtension(display)) {
    fprintf(stderr, "x11_floor: no X display with MIT-SHM\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kOutWidth, kOutHeight, 0, 0, 0);
  XStoreName(display, window, "x11_floor");
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, NULL);

  XShmSegmentInfo shm;
  XImage* image = XShmCreateImage(display, visual, 24, ZPixmap, NULL, &shm, kOutWidth, kOutHeight);
  shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * kOutHeight, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, NULL);
  memset(image->data, 0, (size_t)image->bytes_per_line * kOutHeight);

  /* Rings of colour indices 1..255 and a palette of 255 shades. */
  static uint8_t picture[kHeight][kWidth];
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int dx = x - kWidth / 2, dy = (y - kHeight / 2) * 2;
      picture[y][x] = (uint8_t)(1 + (dx * dx + dy * dy) / 40 % 255);
    }
  uint8_t dac[256][3];
  for (int i = 0; i < 256; ++i) {
    dac[i][0] = (uint8_t)(i / 4);
    dac[i][1] = (uint8_t)(63 - i / 4);
    dac[i][2] = (uint8_t)(i % 64);
  }

  const int64_t frame_ns = 16666667, step_ns = 1020000;
  const int64_t start = now_ns();
  int64_t next = start, steps = 0;
  uint32_t lookup[256], row[kOutWidth];
  while (seconds <= 0 || now_ns() - start < (int64_t)(seconds * 1e9)) {
    /* The steps due by this frame: entries 1..255 rotated by one each. */
    for (const int64_t due = (next - start) / step_ns; steps < due; ++steps) {
      uint8_t first[3];
      memcpy(first, dac[1], 3);
      memmove(dac[1], dac[2], 254 * 3);
      memcpy(dac[255], first, 3);
    }
    for (int i = 0; i < 256; ++i) {
      const uint32_t r = dac[i][0], g = dac[i][1], b = dac[i][2];
      lookup[i] = (r << 2 | r >> 4) << 16 | (g << 2 | g >> 4) << 8 | (b << 2 | b >> 4);
    }
    /* Each source row widened once, then copied to every output row whose
     * centre falls in it. */
    for (int oy = 0, converted = -1; oy < kOutHeight; ++oy) {
      const int y = (2 * oy + 1) * kHeight / (2 * kOutHeight);
      if (y != converted) {
        for (int x = 0; x < kWidth; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = lookup[picture[y][x]];
        converted = y;
      }
      memcpy(image->data + (size_t)oy * image->bytes_per_line, row, sizeof row);
    }
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, kOutWidth, kOutHeight, False);
    XSync(display, False);
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
    }
    next += frame_ns;
    const int64_t wait = next - now_ns();
    if (wait > 0) {
      const struct timespec t = {(time_t)(wait / 1000000000), (long)(wait % 1000000000)};
      nanosleep(&t, NULL);
    } else {
      next = now_ns();
    }
  }
  XShmDetach(display, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(display);
  return 0;
}
