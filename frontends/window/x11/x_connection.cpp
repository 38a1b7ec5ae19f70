#include "frontends/window/x11/x_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "frontends/frontend.h"

namespace {

extern "C" int onXConnectionLost(void*) {
  displayLost("lost the connection to the X display server");
  return 0;
}

}  // namespace

void catchXConnectionLoss() {
  // On the display thread, which talks to the server: a write to a server
  // that has gone fails (EPIPE) into the handler below, instead of SIGPIPE
  // ending the program with 141.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(onXConnectionLost);
  dlclose(xlib);
}

bool XEventWait::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return false;
  display_ = info.info.x11.display;
  fd_ = ConnectionNumber(info.info.x11.display);
  return true;
}

bool XEventWait::wait(int timeout_ms) {
  // Events Xlib has read already (with a reply, say) leave nothing on the
  // connection to wake the poll.
  if (XPending(static_cast<Display*>(display_)) > 0) return true;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  int n;
  do n = poll(fds, 2, timeout_ms);
  while (n < 0 && errno == EINTR);
  if (n > 0 && (fds[1].revents & POLLIN)) {
    uint64_t count;
    ssize_t ignored = read(wakeFd_, &count, sizeof count);
    (void)ignored;
  }
  return n > 0 && fds[0].revents != 0;
}

void XEventWait::wake() {
  const uint64_t one = 1;
  ssize_t ignored = write(wakeFd_, &one, sizeof one);
  (void)ignored;
}
