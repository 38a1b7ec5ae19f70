// An animated GIF written through giflib: full frames of 8-bit colour
// indices, each with its own 256-entry colour table, looping for ever. The
// file appears under its name only once complete: it is written beside it
// under a temporary name and renamed at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

class GifWriter {
 public:
  GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();  // an unfinished file is abandoned

  // Starts `path` for frames of `width` x `height`. On failure (here and
  // below) returns false, removes what was written and says why in `error`.
  bool open(const std::string& path, int width, int height, std::string& error);
  // One frame: width x height indices and 256 colours of 8-bit red, green,
  // blue; shown for `delay_cs` hundredths of a second.
  bool addFrame(const uint8_t* indices, const uint8_t colours[256][3], int delay_cs, std::string& error);
  // Ends the file and puts it in place under its name.
  bool finish(std::string& error);
  // Stops and removes the temporary file.
  void abandon();

  // Removes the temporary file of any writer still open when one of the
  // usual terminating signals arrives, then exits with 128 + the signal.
  static void cleanUpOnSignals();

  // giflib's output callback; appends to the buffer, flushing it when full.
  int output(const uint8_t* bytes, int length);

 private:
  bool flush();
  bool fail(const std::string& what, std::string& error);

  GifFileType* gif_ = nullptr;
  int fd_ = -1;
  int width_ = 0, height_ = 0;
  int writeErrno_ = 0;
  std::string path_, tempPath_;
  std::vector<uint8_t> buffer_;
};
