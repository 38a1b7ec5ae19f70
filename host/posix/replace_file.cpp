#include "host/posix/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

// The temporary file a signal must not leave behind.
char pendingTemp[4096];
volatile sig_atomic_t havePendingTemp = 0;

void rememberTemp(const std::string& path) {
  havePendingTemp = 0;
  if (path.size() >= sizeof pendingTemp) return;
  std::memcpy(pendingTemp, path.c_str(), path.size() + 1);
  havePendingTemp = 1;
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// Follows the symbolic links at the end of `path` to the name they lead to,
// which need not exist yet; `exists` and `st` tell what is there.
bool followLinks(const std::string& path, std::string& target, struct stat& st, bool& exists, std::string& why) {
  std::string at = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
      }
      target = at;
      exists = false;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = at;
      exists = true;
      return true;
    }
    std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      ssize_t n = readlink(at.c_str(), link.data(), link.size());
      if (n < 0) {
        why = std::strerror(errno);
        return false;
      }
      if (size_t(n) < link.size()) {
        link.resize(size_t(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    at = link[0] == '/' ? link : directoryOf(at) + link;
  }
  why = std::strerror(ELOOP);
  return false;
}

// Why an existing file may not be replaced, or "" if it may.
std::string refusal(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // Root may write anything, so the mode bits are checked as well as access.
  if ((st.st_mode & 0222) == 0) return "it is read-only";
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

namespace posix {

bool ReplacingFile::open(const std::string& path, std::string& why, bool follow) {
  abandon();
  name_ = path;
  targetExisted_ = false;
  targetIsLink_ = false;
  struct stat st {};
  if (follow) {
    if (!followLinks(path, targetPath_, st, targetExisted_, why)) return false;
  } else {
    targetPath_ = path;
    if (lstat(path.c_str(), &st) == 0) {
      targetExisted_ = true;
      targetIsLink_ = S_ISLNK(st.st_mode);
    } else if (errno != ENOENT) {
      why = std::strerror(errno);
      return false;
    }
  }
  if (targetPath_ != path) name_ = path + " (a link to " + targetPath_ + ")";
  if (targetIsLink_) {
    // The link goes; the new file is made as any new file is.
    targetDev_ = uint64_t(st.st_dev);
    targetIno_ = uint64_t(st.st_ino);
  } else if (targetExisted_) {
    why = refusal(targetPath_, st);
    if (!why.empty()) return false;
    targetDev_ = uint64_t(st.st_dev);
    targetIno_ = uint64_t(st.st_ino);
  }
  // Beside the target, so that the final rename stays on one file system.
  const std::string dir = directoryOf(targetPath_);
  const std::string base = targetPath_.substr(dir.size());
  std::string temp = dir + "." + (base.empty() ? "whirl" : base) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  fd_ = fd;
  tempPath_ = temp;
  rememberTemp(tempPath_);
  // mkstemp makes the file private: give it the owner and mode of the file
  // it replaces, or those a new file would get.
  if (targetExisted_ && !targetIsLink_) {
    if (geteuid() == 0) (void)!fchown(fd_, st.st_uid, st.st_gid);
    fchmod(fd_, st.st_mode & 0777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool ReplacingFile::commit(std::string& why) {
  auto fail = [&](const std::string& what) {
    why = what;
    abandon();
    return false;
  };
  if (fd_ < 0) return fail("no file open");
  if (fsync(fd_) != 0) return fail(std::strerror(errno));
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return fail(std::strerror(errno));
  // What is at the target now must still be a file it may replace.
  struct stat st {};
  if (lstat(targetPath_.c_str(), &st) == 0) {
    bool same = targetExisted_ && uint64_t(st.st_dev) == targetDev_ && uint64_t(st.st_ino) == targetIno_;
    const bool replaceable = S_ISREG(st.st_mode) || (targetIsLink_ && S_ISLNK(st.st_mode));
    std::string refused = same && replaceable ? "" : refusal(targetPath_, st);
    if (!refused.empty()) return fail(refused + " (it appeared while writing)");
  }
  if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) return fail(std::strerror(errno));
  havePendingTemp = 0;
  tempPath_.clear();
  return true;
}

void ReplacingFile::abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) {
    havePendingTemp = 0;
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

void removePendingReplacement() {
  if (havePendingTemp) unlink(pendingTemp);
}

}  // namespace posix
