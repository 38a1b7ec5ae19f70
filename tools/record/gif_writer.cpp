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
  return static_cast<GifWriter*>(gif->UserData)->output(bytes, length);
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

}  // namespace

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

int GifWriter::output(const uint8_t* bytes, int length) {
  if (writeErrno_) return 0;
  buffer_.insert(buffer_.end(), bytes, bytes + length);
  if (buffer_.size() >= kBufferBytes && !flush()) return 0;
  return length;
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
  error = "cannot write " + path_ + ": " + what;
  abandon();
  return false;
}

bool GifWriter::open(const std::string& path, int width, int height, std::string& error) {
  abandon();
  path_ = path;
  width_ = width;
  height_ = height;
  writeErrno_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferBytes + 4096);
  // Beside the target, so that the final rename stays on one file system.
  std::string base = path.substr(directoryOf(path).size());
  std::string temp = directoryOf(path) + "." + (base.empty() ? "whirl" : base) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return fail(std::strerror(errno), error);
  fd_ = fd;
  tempPath_ = temp;
  rememberTemp(tempPath_);
  // mkstemp makes the file private; give it the mode a new file would get.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);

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
    return fail(GifErrorString(gif_->Error), error);
  return true;
}

bool GifWriter::addFrame(const uint8_t* indices, const uint8_t colours[256][3], int delay_cs,
                         std::string& error) {
  if (!gif_) {
    error = "no file open";
    return false;
  }
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay_cs;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType control[4];
  size_t controlLength = EGifGCBToExtension(&gcb, control);

  GifColorType table[256];
  for (int i = 0; i < 256; ++i) table[i] = {colours[i][0], colours[i][1], colours[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, table);
  if (!map) return fail("out of memory", error);
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(controlLength), control) != GIF_ERROR &&
            EGifPutImageDesc(gif_, 0, 0, width_, height_, false, map) != GIF_ERROR;
  GifFreeMapObject(map);
  for (int y = 0; ok && y < height_; ++y)
    ok = EGifPutLine(gif_, const_cast<GifPixelType*>(indices + size_t(y) * size_t(width_)), width_) != GIF_ERROR;
  if (!ok) return fail(writeErrno_ ? std::strerror(writeErrno_) : GifErrorString(gif_->Error), error);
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
  if (!flush() || fsync(fd_) != 0) return fail(std::strerror(writeErrno_ ? writeErrno_ : errno), error);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    fd_ = -1;
    return fail(std::strerror(errno), error);
  }
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) return fail(std::strerror(errno), error);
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
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    havePendingTemp = 0;
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  buffer_.clear();
}
