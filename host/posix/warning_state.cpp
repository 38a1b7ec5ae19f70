/*
 * Keeps one yes-or-no answer as the presence of a regular file; when asking, the code checks that
 * the file is there and does not read its text. The same path function serves asking and writing,
 * so both look in one place. Writing makes the missing folders, hands the text to a ReplacingFile,
 * and takes its own folders away again if a step fails.
 */
#include "host/posix/warning_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/posix/replace_file.h"
#include "host/posix/io.h"
#include "host/posix/screensaver.h"
#include "host/posix/settings.h"

namespace posix {

std::string warningStatePath(const char* xdgStateHome, const char* home) {
  std::string folder;
  if (xdgStateHome && xdgStateHome[0] == '/') folder = xdgStateHome;
  else if (home && home[0] == '/') folder = std::string(home) + "/.local/state";
  else return "";
  return folder + "/whirl/flash-warning-accepted";
}

namespace {

std::string statePath() { return warningStatePath(settings().xdgStateHome, settings().home); }

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool warningWanted() {
  if (!settings().warn || screensaverAsked()) return false;
  const std::string path = statePath();
  struct stat st;
  // lstat looks at a link itself, so a link here counts as not accepted, as does having no path at
  // all.
  return path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

bool writeWarningState(const char* xdgStateHome, const char* home, std::string& why, bool& tooLong) {
  tooLong = false;
  const std::string path = warningStatePath(xdgStateHome, home);
  if (path.empty()) {
    why = "neither XDG_STATE_HOME nor HOME is an absolute path";
    return false;
  }
  // PATH_MAX counts the terminating null, so the longest path let through has PATH_MAX - 1
  // characters.
  if (path.size() >= PATH_MAX) {
    tooLong = true;
    why = "its path, " + std::to_string(path.size()) + " characters, is past the system's limit of " +
          std::to_string(PATH_MAX - 1);
    return false;
  }
  // The folder that must be there, and those below it that may be made.
  const bool xdg = xdgStateHome && xdgStateHome[0] == '/';
  const std::string base = xdg ? xdgStateHome : home;
  if (!isDirectory(base)) {
    why = base + " is not a folder";
    return false;
  }
  std::vector<std::string> made;
  auto removeMade = [&] {
    // Deepest first, because rmdir removes only an empty folder; one that something else has since
    // filled stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
  };
  // Each folder on the path below the base, as warningStatePath lays it out.
  for (size_t slash = path.find('/', base.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    // With HOME=/home/u the turns are /home/u/.local, then .local/state, then .local/state/whirl;
    // the file's own name has no slash after it and is not reached.
    const std::string at = path.substr(0, slash);
    if (mkdir(at.c_str(), 0700) == 0) {
      made.push_back(at);
    } else if (errno != EEXIST || !isDirectory(at)) {
      why = at + ": " + (errno == EEXIST ? "not a folder" : std::strerror(errno));
      removeMade();
      return false;
    }
  }
  ReplacingFile file;
  static const char kText[] = "accepted\n";
  if (!file.open(path, why, false) || !writeAll(file.fd(), kText, sizeof kText - 1) || !file.commit(why)) {
    // Read before abandon and rmdir, whose own calls could change errno.
    if (why.empty()) why = std::strerror(errno);
    file.abandon();
    removeMade();
    return false;
  }
  return true;
}

void rememberWarningAccepted() {
  std::string why;
  bool tooLong = false;
  if (writeWarningState(settings().xdgStateHome, settings().home, why, tooLong) || !tooLong) return;
  const std::string line = "whirl: the warning's acceptance is not kept: " + why + "\n";
  writeAll(STDERR_FILENO, line.data(), line.size());
}

}  // namespace posix
