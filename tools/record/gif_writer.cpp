/*
 * Builds a GIF stream partly through giflib and partly by hand, both feeding one buffer through
 * output. open chooses the target and has giflib write the header and the loop extension, addFrame
 * appends hand-made frame headers and ready-made picture data, and finish has giflib end the
 * stream before it flushes and commits. The first write error is kept in writeErrno_ and blocks
 * further output until the next open. encodeImageData stands apart: it encodes a one-picture GIF
 * in memory and cuts the image data out of it.
 */
#include "tools/record/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/posix/replace_file.h"

namespace {

// A threshold, not a limit: output appends a whole piece before it compares sizes, so the buffer
// can grow past this.
constexpr size_t kBufferBytes = 1 << 20;

// Leaves through _exit, so no destructors or exit handlers run and buffered output is dropped.
// SIGTERM, 15, gives exit code 143.
extern "C" void removeTempOnSignal(int sig) {
  posix::removePendingReplacement();
  _exit(128 + sig);
}

// UserData is the writer that open passed to EGifOpen. A return value below length tells giflib
// that the write failed.
extern "C" int whirlGifOutput(GifFileType* gif, const GifByteType* bytes, int length) {
  return static_cast<GifWriter*>(gif->UserData)->output(bytes, size_t(length));
}

extern "C" int appendToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

}  // namespace

// The indices must hold width x height bytes, row after row without padding. The bytes between
// start and end are the result; the headers before them and the trailer after them are dropped.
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
  // This call also writes the LZW code size, the first byte of the result, so start is worked out
  // beforehand. With a 6-byte signature and a 7-byte screen descriptor it is 13 + 10 + 768 = 791.
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, map) != GIF_ERROR;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices + size_t(y) * size_t(width)), width) != GIF_ERROR;
  // Taken before the close, which appends the GIF trailer byte.
  const size_t end = out.size();
  // The error has to be read here because EGifCloseFile frees gif.
  if (!ok) error = map ? GifErrorString(gif->Error) : "out of memory";
  GifFreeMapObject(map);
  EGifCloseFile(gif, &code);
  if (!ok) return {};
  return {out.begin() + long(start), out.begin() + long(end)};
}

GifWriter::~GifWriter() { abandon(); }

// The handlers hold for the whole process, not for one writer. A reader that closes the pipe ends
// the program through SIGPIPE, with exit code 141.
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

// Returns length on success and 0 on failure, as giflib expects. bytes_ counts what was accepted,
// including bytes still waiting in the buffer.
int GifWriter::output(const uint8_t* bytes, size_t length) {
  if (writeErrno_) return 0;
  buffer_.insert(buffer_.end(), bytes, bytes + length);
  bytes_ += length;
  if (buffer_.size() >= kBufferBytes && !flush()) return 0;
  return int(length);
}

// A write may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated.
bool GifWriter::flush() {
  size_t at = 0;
  while (at < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + at, buffer_.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so EIO stands in for it; without this the loop could
      // spin for ever.
      writeErrno_ = n < 0 ? errno : EIO;
      return false;
    }
    at += size_t(n);
  }
  buffer_.clear();
  return true;
}

// The false it returns lets callers end with a single return statement. The writer is closed
// afterwards and can be opened again.
bool GifWriter::fail(const std::string& what, std::string& error) {
  error = "cannot write " + name_ + ": " + what;
  abandon();
  return false;
}

bool GifWriter::open(const std::string& path, int width, int height, std::string& error) {
  // A writer that is used again first drops its unfinished file.
  abandon();
  name_ = path;
  width_ = width;
  height_ = height;
  writeErrno_ = 0;
  bytes_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferBytes + 4096);

  if (path == "-") {
    name_ = "standard output";
    if (isatty(STDOUT_FILENO)) return fail("it is a terminal; redirect it to a file or a pipe", error);
    fd_ = STDOUT_FILENO;
    toStdout_ = true;
  } else {
    std::string why;
    bool opened = file_.open(path, why);
    // Read even after a failed open, because the message from fail uses it.
    name_ = file_.name();
    if (!opened) return fail(why, error);
    fd_ = file_.fd();
  }

  int code = 0;
  gif_ = EGifOpen(this, whirlGifOutput, &code);
  if (!gif_) return fail(GifErrorString(code), error);
  // Selects GIF89a, which the extensions need. It must precede the screen descriptor, since giflib
  // writes the signature with it.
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

// Bypasses giflib, which never learns of these frames. The picture data must have been encoded for
// the width and height given to open, because the descriptor states those.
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
  // giflib fills the four bytes head[3] to head[6] and returns 4, which is the block size that
  // belongs in front of them.
  head[2] = uint8_t(EGifGCBToExtension(&gcb, head + 3));
  head[7] = 0;  // block terminator
  uint8_t* desc = head + 8;
  // Left, top, width and height, each stored low byte first: a width of 320 becomes 40 01 in hex.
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
  // Closing writes the trailer into the buffer, so the flush must come after it and the commit
  // last.
  int result = EGifCloseFile(gif_, &code);
  // Cleared before the result is checked, so that abandon, reached through fail, does not close it
  // twice.
  gif_ = nullptr;
  if (result == GIF_ERROR) return fail(writeErrno_ ? std::strerror(writeErrno_) : GifErrorString(code), error);
  if (!flush()) return fail(std::strerror(writeErrno_), error);
  // Standard output is only let go, not closed, and there is nothing to rename.
  if (toStdout_) {
    fd_ = -1;
    toStdout_ = false;
    return true;
  }
  fd_ = -1;
  std::string why;
  if (!file_.commit(why)) return fail(why, error);
  return true;
}

// Can be called in any state, also twice. giflib is closed first because its trailer still goes
// through output, which may need fd_; the buffer is cleared last to drop that trailer.
void GifWriter::abandon() {
  if (gif_) {
    int code = 0;
    EGifCloseFile(gif_, &code);
    gif_ = nullptr;
  }
  file_.abandon();
  fd_ = -1;
  toStdout_ = false;
  buffer_.clear();
}
