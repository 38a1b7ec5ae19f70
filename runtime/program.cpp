/*
 * Takes a program from its first line in main to its exit. startProgram fixes the redirection
 * flags and names that the later calls read, so it comes first. Both a normal end and a runtime
 * error leave through finishProgram, the error by way of its report and a pause for a key.
 */
#include "runtime/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "machine/vga.h"
#include "runtime/keyboard.h"
#include "runtime/stats.h"
#include "runtime/timing.h"

namespace {

// Until the start-up looks, assume no terminal: nothing waits for a key.
bool inputRedirected = true;
bool outputRedirected = true;
bool screensaverRun = false;  // running as a screensaver module: no keyboard
const char* moduleName = "WHIRL1  ";
const char* windowTitle = "WHIRL1";

void writeOutput(const char* text) { host::writeOutput(text, std::strlen(text)); }

const char* errorText(int16_t number) {
  switch (number) {
    case kErrorIllegalFunctionCall: return "Illegal function call";
    case kErrorOverflow: return "Overflow";
    default: return "Unprintable error";
  }
}

}  // namespace

bool stdinRedirected() { return inputRedirected; }
bool stdoutRedirected() { return outputRedirected; }
const char* programTitle() { return windowTitle; }

void startProgram(const char* name, const char* title, bool screensaverModule, int argc, const char* const* argv) {
  std::string command;
  // Lowers ASCII capitals only, whatever the locale: "WHIRL1" gives the command name "whirl1".
  for (const char* c = title; *c; ++c) command.push_back(*c >= 'A' && *c <= 'Z' ? char(*c - 'A' + 'a') : *c);
  host::answerCommandLine(argc, argv, command.c_str());
  if (screensaverModule) host::takeScreensaverOptions(argc, argv);
  // Only the pointers are kept, so both strings must last until the process ends.
  moduleName = name;
  windowTitle = title;
  // A bad setting is refused before anything else, the terminal untouched.
  host::refuseBadSettings();
  const host::Settings& settings = host::settings();
  startPace(settings.pace);
  vga::reset();
  const host::StartState started = host::start(screensaverModule);
  inputRedirected = started.inputRedirected;
  outputRedirected = started.outputRedirected;
  screensaverRun = started.screensaver;
  if (const char* no87 = settings.no87) {
    writeOutput(no87);
    writeOutput("\n");
  }
  host::startInput(inputRedirected);
}

void finishProgram(int code) {
  host::textScreen().flush();
  std::string message;
  // The exit code can change here: a screenshot that cannot be written turns 0 into 1 and fills
  // `message`.
  code = host::screenshotAndExitCode(code, message);
  host::runRestoreHooks();
  // Written once the screen is back, so that the user sees them.
  if (!message.empty()) {
    message += '\n';
    host::writeError(message.data(), message.size());
  }
  stats::reportIfAsked();
  host::exit(code);
}

void endProgram() { finishProgram(0); }

void pauseAfterError() {
  if (inputRedirected || outputRedirected || screensaverRun) return;
  // Neither side is redirected here, so standard output is the terminal.
  host::textScreen().flush();
  writeOutput("\nHit any key to return to system");
  // The empty asm claims to change `i`, which keeps the compiler from dropping the 200,000-pass
  // delay.
  for (int32_t i = 1; i <= 200 * 1000; ++i) asm volatile("" : "+r"(i));
  // Discards keys typed before or during the delay, so that an old one does not answer the prompt.
  flushKeys();
  readKey();
  flushKeys();
  writeOutput("\n");
}

void reportRuntimeError(int16_t number, uint16_t offset) {
  // The report bypasses the text screen, whose pending text must therefore come out first.
  host::textScreen().flush();
  char text[160];
  // The segment is fixed, so offset 0x11 prints as 1000:0011.
  int n = std::snprintf(text, sizeof text, "\n%s in module %s at address %04X:%04X\n", errorText(number),
                        moduleName, 0x1000u, unsigned(offset));
  host::writeError(text, size_t(n));
  pauseAfterError();
  finishProgram(255);
}
