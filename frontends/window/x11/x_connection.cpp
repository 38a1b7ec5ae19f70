#include "frontends/window/x11/x_connection.h"

#include <dlfcn.h>

#include "frontends/frontend.h"

namespace {

extern "C" int onXConnectionLost(void*) {
  displayLost("lost the connection to the X display server");
  return 0;
}

}  // namespace

void catchXConnectionLoss() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(onXConnectionLost);
  dlclose(xlib);
}
