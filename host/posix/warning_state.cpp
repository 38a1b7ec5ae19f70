/*
 * Remembers one yes-or-no answer per user as the presence of a file. The warning is wanted until a
 * regular file stands at the path, and accepting it writes that file through ReplacingFile. Both
 * sides take the path from the same settings, and an empty path means there is nowhere to look or
 * write.
 */
#include "host/posix/warning_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// Makes every missing folder above `path`'s last name.
bool makeParents(const std::string& path) {
  // The search starts after the root slash: for /a/b/c it makes /a, then /a/b, and leaves c to the
  // caller.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

bool warningWanted() {
  if (!settings().warn || screensaverAsked()) return false;
  const std::string path = statePath();
  struct stat st;
  // A failed stat, whatever the reason, counts as not accepted.
  return path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

void rememberWarningAccepted() {
  const std::string path = statePath();
  if (path.empty() || !makeParents(path)) return;
  ReplacingFile file;
  std::string why;
  if (!file.open(path, why)) return;
  static const char kText[] = "accepted\n";
  if (!writeAll(file.fd(), kText, sizeof kText - 1)) return;
  file.commit(why);
}

}  // namespace posix
