#include "tools/record/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr size_t kBufferBytes = 1 << 20;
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

extern "C" void removeTempOnSignal(int sig) {
  if (havePendingTemp) unlink(pendingTemp);
  _exit(128 + sig);
}

extern "C" int whirlGifOutput(GifFileType* gif, const GifByteType* bytes, int length) {
  return static_cast<GifWriter*>(gif->UserData)->output(bytes, size_t(length));
}

extern "C" int appendToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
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

std::vector<uint8_t> encodeImageData(const uint8_t* indices, int width, int height, std::string& error) {
  std::vector<uint8_t> out;
  int code = 0;
  GifFileType* gif = EGifOpen(&out, appendToVector, &code);
  if (!gif) {
    error = GifErrorString(code);
    return {};
  }
  // A 256-entry table sets the code size to 8; its colours do not change the data.
  GifColorType black[256] = {};
  ColorMapObject* map = GifMakeMapObject(256, black);
  bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_ERROR;
  // The data starts after the image descriptor and the local colour table.
  const size_t start = out.size() + 10 + 3 * 256;
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, map) != GIF_ERROR;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices + size_t(y) * size_t(width)), width) != GIF_ERROR;
  const size_t end = out.size();
  if (!ok) error = map ? GifErrorString(gif->Error) : "out of memory";
  GifFreeMapObject(map);
  EGifCloseFile(gif, &code);
  if (!ok) return {};
  return {out.begin() + long(start), out.begin() + long(end)};
}

GifWriter::~GifWriter() { abandon(); }

void GifWriter::cleanUpOnSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = removeTempOnSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                  SIGPROF, SIGXCPU})
    sigaction(sig, &sa, nullptr);
  // Past a file-size limit the write fails (EFBIG) and the ordinary error
  // path says so and removes the file, instead of the signal ending it.
  signal(SIGXFSZ, SIG_IGN);
}

int GifWriter::output(const uint8_t* bytes, size_t length) {
  if (writeErrno_) return 0;
  buffer_.insert(buffer_.end(), bytes, bytes + length);
  bytes_ += length;
  if (buffer_.size() >= kBufferBytes && !flush()) return 0;
  return int(length);
}

bool GifWriter::flush() {
  size_t at = 0;
  while (at < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + at, buffer_.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writeErrno_ = n < 0 ? errno : EIO;
      return false;
    }
    at += size_t(n);
  }
  buffer_.clear();
  return true;
}

bool GifWriter::fail(const std::string& what, std::string& error) {
  error = "cannot write " + name_ + ": " + what;
  abandon();
  return false;
}

bool GifWriter::open(const std::string& path, int width, int height, std::string& error) {
  abandon();
  name_ = path;
  width_ = width;
  height_ = height;
  writeErrno_ = 0;
  bytes_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferBytes + 4096);
  targetPath_.clear();
  targetExisted_ = false;

  if (path == "-") {
    name_ = "standard output";
    if (isatty(STDOUT_FILENO)) return fail("it is a terminal; redirect it to a file or a pipe", error);
    fd_ = STDOUT_FILENO;
    toStdout_ = true;
  } else {
    struct stat st {};
    std::string why;
    if (!followLinks(path, targetPath_, st, targetExisted_, why)) return fail(why, error);
    if (targetPath_ != path) name_ = path + " (a link to " + targetPath_ + ")";
    if (targetExisted_) {
      why = refusal(targetPath_, st);
      if (!why.empty()) return fail(why, error);
      targetDev_ = uint64_t(st.st_dev);
      targetIno_ = uint64_t(st.st_ino);
    }
    // Beside the target, so that the final rename stays on one file system.
    const std::string dir = directoryOf(targetPath_);
    const std::string base = targetPath_.substr(dir.size());
    std::string temp = dir + "." + (base.empty() ? "whirl" : base) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return fail(std::strerror(errno), error);
    fd_ = fd;
    tempPath_ = temp;
    rememberTemp(tempPath_);
    // mkstemp makes the file private: give it the owner and mode of the file
    // it replaces, or those a new file would get.
    if (targetExisted_) {
      if (geteuid() == 0) (void)!fchown(fd_, st.st_uid, st.st_gid);
      fchmod(fd_, st.st_mode & 0777);
    } else {
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd_, 0666 & ~mask);
    }
  }

  int code = 0;
  gif_ = EGifOpen(this, whirlGifOutput, &code);
  if (!gif_) return fail(GifErrorString(code), error);
  EGifSetGifVersion(gif_, true);
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR)
    return fail(GifErrorString(gif_->Error), error);
  // NETSCAPE2.0 application extension: loop count 0, for ever.
  static const uint8_t kLoop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    return fail(writeErrno_ ? std::strerror(writeErrno_) : GifErrorString(gif_->Error), error);
  return true;
}

bool GifWriter::addFrame(const std::vector<uint8_t>& imageData, const uint8_t colours[256][3], int delay_cs,
                         std::string& error) {
  if (!gif_) {
    error = "no file open";
    return false;
  }
  // Graphics control extension, image descriptor and local colour table, as
  // giflib lays them out; then the picture's data, the same in every frame.
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay_cs;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  uint8_t head[8 + 10 + 3 * 256];
  head[0] = 0x21;  // extension introducer
  head[1] = GRAPHICS_EXT_FUNC_CODE;
  head[2] = uint8_t(EGifGCBToExtension(&gcb, head + 3));
  head[7] = 0;  // block terminator
  uint8_t* desc = head + 8;
  const int fields[4] = {0, 0, width_, height_};
  desc[0] = 0x2C;  // image separator
  for (int i = 0; i < 4; ++i) {
    desc[1 + 2 * i] = uint8_t(fields[i] & 0xFF);
    desc[2 + 2 * i] = uint8_t((fields[i] >> 8) & 0xFF);
  }
  desc[9] = 0x80 | (8 - 1);  // a local table of 2^8 entries, not interlaced, unsorted
  std::memcpy(desc + 10, colours, 3 * 256);
  if (!output(head, sizeof head) || !output(imageData.data(), imageData.size()))
    return fail(std::strerror(writeErrno_), error);
  return true;
}

bool GifWriter::finish(std::string& error) {
  if (!gif_) {
    error = "no file open";
    return false;
  }
  int code = 0;
  int result = EGifCloseFile(gif_, &code);
  gif_ = nullptr;
  if (result == GIF_ERROR) return fail(writeErrno_ ? std::strerror(writeErrno_) : GifErrorString(code), error);
  if (!flush()) return fail(std::strerror(writeErrno_), error);
  if (toStdout_) {
    fd_ = -1;
    toStdout_ = false;
    return true;
  }
  if (fsync(fd_) != 0) return fail(std::strerror(errno), error);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return fail(std::strerror(errno), error);
  // What is at the target now must still be a file it may replace.
  struct stat st {};
  if (lstat(targetPath_.c_str(), &st) == 0) {
    bool same = targetExisted_ && uint64_t(st.st_dev) == targetDev_ && uint64_t(st.st_ino) == targetIno_;
    std::string why = same && S_ISREG(st.st_mode) ? "" : refusal(targetPath_, st);
    if (!why.empty()) return fail(why + " (it appeared while writing)", error);
  }
  if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) return fail(std::strerror(errno), error);
  havePendingTemp = 0;
  tempPath_.clear();
  return true;
}

void GifWriter::abandon() {
  if (gif_) {
    int code = 0;
    EGifCloseFile(gif_, &code);
    gif_ = nullptr;
  }
  if (fd_ >= 0 && !toStdout_) close(fd_);
  fd_ = -1;
  toStdout_ = false;
  if (!tempPath_.empty()) {
    havePendingTemp = 0;
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  buffer_.clear();
}
