#include "frontends/window/x11/x_connection.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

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
