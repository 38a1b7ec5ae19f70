// Start and end of the process in the browser: the page is the console, so
// nothing is redirected; the end hands the exit code to the page.
#include "platform/process_platform.h"
#include "web/platform_web.h"

namespace process_platform {

void start(bool& inputRedirected, bool& outputRedirected) {
  inputRedirected = false;
  outputRedirected = false;
}

void startInput(bool) {}  // keys come from the page's key events

int beforeRestore(int code, std::string&) { return code; }

void exit(int code) { webEndProcess(code); }

}  // namespace process_platform
