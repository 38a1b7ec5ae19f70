// Start and end of the process on Windows: which standard handles are the
// console, the console control events, the restore hooks, the screenshot,
// the exit code.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "host/common/ending.h"
#include "host/host.h"
#include "host/windows/capture.h"
#include "host/windows/settings.h"
#include "host/windows/win.h"
#include "machine/codepage.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"

namespace {

// From a control event or a crash only the hooks marked signal-safe run
// (they make single system calls).
void runHooks(bool fromEvent) { ending::runRestoreHooks(fromEvent); }

struct Handles {
  HANDLE input = nullptr, output = nullptr;
  bool inputConsole = false, outputConsole = false;
  std::atomic<bool> consoleLetGo{false};  // the console made for the program was let go at start
  std::atomic<bool> keysFromConsole{false};  // the console's keys are the program's (read by the control events' thread)
};
Handles handles;


// Only the console counts as the console: a character device that answers
// to the console's own calls (NUL and serial ports do not).
bool isConsole(HANDLE h) {
  DWORD mode;
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode);
}

// Standard input that can give no byte at all: none, closed, or a
// character device that is neither the console nor a serial port (NUL), as
// a shortcut's or a script's `<NUL` gives it.
bool inputGivesNothing(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return true;
  if (GetFileType(h) != FILE_TYPE_CHAR || isConsole(h)) return false;
  DCB port{};
  port.DCBlength = sizeof port;
  return !GetCommState(h, &port);
}

bool windowExpected();

// A console made for this program alone (Explorer's start, a shortcut's),
// which nothing the program does at start needs: WHIRL1 showing its window,
// no NO87 to echo, standard input and output the console.
bool consoleOfItsOwnUnneeded(bool screensaverModule) {
  DWORD processes[2];
  return screensaverModule && windowExpected() && !win::settings().no87 && handles.inputConsole &&
         handles.outputConsole && GetConsoleProcessList(processes, 2) == 1;
}

// The window display is the one asked for (the default).
bool windowExpected() {
  const char* display = win::settings().display;
  return !display || std::strcmp(display, "window") == 0;
}

// Ctrl-C and Ctrl-Break are keys, as the PC's keyboard gave them; closing
// the console, logging off or shutting down end the program as a hang-up
// ends it on a terminal.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      if (handles.keysFromConsole) keybuf::push(keys::kCtrlC);
      return TRUE;
    case CTRL_BREAK_EVENT:
      if (handles.keysFromConsole) keybuf::push(keys::kCtrlBreak);
      return TRUE;
    default:
      removePendingScreenshot();
      runHooks(true);
      ExitProcess(128 + 1);
  }
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  removePendingScreenshot();
  runHooks(true);
  return EXCEPTION_CONTINUE_SEARCH;
}

// `text` to `h`: the console gets it as code page 437 characters (or, for
// `utf8` text, a message's, as UTF-8), anything else the bytes, each LF as
// CR LF (Windows' line end).
void writeTo(HANDLE h, bool console, const char* text, size_t length, bool utf8 = false) {
  if (!h || h == INVALID_HANDLE_VALUE || length == 0) return;
  std::string out;
  out.reserve(length + 8);
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r') && !console) out += '\r';
    out += text[i];
  }
  if (console) {
    std::wstring wide;
    if (utf8) wide = win::widen(out);
    else
      for (unsigned char c : out) wide += wchar_t(unicodeFromCp437(c));
    DWORD written;
    WriteConsoleW(h, wide.data(), DWORD(wide.size()), &written, nullptr);
    return;
  }
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(h, p, DWORD(left), &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}

}  // namespace

namespace win {

HANDLE inputHandle() { return handles.input; }
HANDLE outputHandle() { return handles.output; }
bool inputIsConsole() { return handles.inputConsole || handles.consoleLetGo; }
bool outputIsConsole() { return handles.outputConsole || handles.consoleLetGo; }

bool hasConsole() { return !handles.consoleLetGo; }

void needConsole() {
  if (!handles.consoleLetGo.exchange(false)) return;
  if (!AllocConsole()) return;
  auto open = [](const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };
  handles.input = open(L"CONIN$");
  handles.output = open(L"CONOUT$");
  SetStdHandle(STD_INPUT_HANDLE, handles.input);
  SetStdHandle(STD_OUTPUT_HANDLE, handles.output);
  SetStdHandle(STD_ERROR_HANDLE, handles.output);
  handles.inputConsole = isConsole(handles.input);
  handles.outputConsole = isConsole(handles.output);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  if (handles.keysFromConsole) startConsoleKeys();
}

std::wstring widen(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

std::string narrow(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

void finishNow(int code, const std::string& message) {
  runHooks(false);
  std::string line = message + "\n";
  host::writeError(line.data(), line.size());
  ExitProcess(UINT(code));
}

void noteDisplayLost(const std::string& message) { ending::noteLostDisplay(message); }

void clearConsole() {
  if (!handles.outputConsole) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handles.output, &info)) return;
  const SMALL_RECT& w = info.srWindow;
  const DWORD cells = DWORD(w.Right - w.Left + 1);
  DWORD done;
  for (SHORT row = w.Top; row <= w.Bottom; ++row) {
    COORD at{w.Left, row};
    FillConsoleOutputCharacterW(handles.output, L' ', cells, at, &done);
    FillConsoleOutputAttribute(handles.output, info.wAttributes, cells, at, &done);
  }
  SetConsoleCursorPosition(handles.output, COORD{w.Left, w.Top});
}

}  // namespace win

namespace host {

const Settings& settings() { return win::settings(); }

StartState start(bool screensaverModule) {
  // No dialog boxes of the system's own for a missing drive or a crash.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (screensaverModule) {
    win::readSaverArguments();
    if (win::saverMode() == win::SaverMode::Configure) {
      win::showSaverSettings("WHIRL1");
      ExitProcess(0);
    }
    if (win::saverMode() == win::SaverMode::Quit) ExitProcess(0);
  }
  StartState started;
  started.screensaver = screensaverModule && win::saverMode() != win::SaverMode::None;
  handles.input = GetStdHandle(STD_INPUT_HANDLE);
  handles.output = GetStdHandle(STD_OUTPUT_HANDLE);
  handles.inputConsole = isConsole(handles.input);
  handles.outputConsole = isConsole(handles.output);
  // A screensaver's standard input is whatever started it: never read. A
  // program that can be one, showing a window, takes input that gives
  // nothing (NUL, closed) as absent, not ended: the window's keys are its
  // only keys.
  const bool keysFromWindowOnly = !started.screensaver && screensaverModule && !handles.inputConsole &&
                                  windowExpected() && inputGivesNothing(handles.input);
  started.inputRedirected = !started.screensaver && !handles.inputConsole && !keysFromWindowOnly;
  // Let go, the console still counts as the program's standard input and
  // output: needConsole brings one back before anything is written there.
  if (!started.screensaver && consoleOfItsOwnUnneeded(screensaverModule) && FreeConsole()) {
    handles.consoleLetGo = true;
    handles.inputConsole = handles.outputConsole = false;
  }
  started.outputRedirected = !handles.outputConsole;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  SetUnhandledExceptionFilter(onCrash);
  return started;
}

void startInput(bool inputRedirected) {
  if (inputRedirected || win::saverMode() != win::SaverMode::None) return;
  handles.keysFromConsole = true;
  if (!handles.consoleLetGo) win::startConsoleKeys();  // else once a console is back
}

void addRestoreHook(RestoreHook hook, bool signalSafe) { ending::addRestoreHook(hook, signalSafe); }

void runRestoreHooks() { runHooks(false); }

int screenshotAndExitCode(int code, std::string& message) {
  if (!writeScreenshotIfAsked(message)) code = 1;
  return ending::codeAfterLostDisplay(code, message);
}

void exit(int code) { ExitProcess(UINT(code)); }

void writeOutput(const char* text, size_t length) {
  win::needConsole();
  if (!handles.output) {  // before the start (--help): standard output as it is
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    writeTo(h, isConsole(h), text, length);
    return;
  }
  writeTo(handles.output, handles.outputConsole, text, length);
}

void writeError(const char* text, size_t length) {
  win::needConsole();
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  writeTo(h, isConsole(h), text, length, true);  // messages: ASCII, or a setting's value as set
}

}  // namespace host
