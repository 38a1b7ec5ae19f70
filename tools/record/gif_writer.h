// An animated GIF: full frames of 8-bit colour indices, each with its own
// 256-entry colour table, looping for ever. The picture's LZW data is made
// once by giflib and written after every frame's own colour table.
//
// A named file appears only once complete, and only where it may replace
// what is there (posix::ReplacingFile). "-" is standard output, which must
// not be a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/posix/replace_file.h"

struct GifFileType;

// The image data of a width x height picture of 8-bit indices as it follows
// an image descriptor and its 256-entry colour table: the LZW code size, the
// data sub-blocks and their terminator. On failure returns an empty vector
// and says why in `error`.
std::vector<uint8_t> encodeImageData(const uint8_t* indices, int width, int height, std::string& error);

class GifWriter {
 public:
  GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();  // an unfinished file is abandoned

  // Starts `path` ("-" for standard output) for frames of `width` x
  // `height`. On failure (here and below) returns false, removes what was
  // written and says why in `error`.
  bool open(const std::string& path, int width, int height, std::string& error);
  // One frame: `imageData` from encodeImageData for this writer's size, and
  // 256 colours of 8-bit red, green, blue; shown for `delay_cs` hundredths
  // of a second.
  bool addFrame(const std::vector<uint8_t>& imageData, const uint8_t colours[256][3], int delay_cs,
                std::string& error);
  // Ends the file and puts it in place under its name.
  bool finish(std::string& error);
  // Stops and removes the temporary file.
  void abandon();

  // Bytes written so far, the whole file once finished.
  uint64_t bytesWritten() const { return bytes_; }

  // Removes the temporary file of any writer still open when one of the
  // usual terminating signals arrives, then exits with 128 + the signal.
  static void cleanUpOnSignals();

  // giflib's output callback; appends to the buffer, flushing it when full.
  int output(const uint8_t* bytes, size_t length);

 private:
  bool flush();
  bool fail(const std::string& what, std::string& error);

  GifFileType* gif_ = nullptr;
  int fd_ = -1;
  bool toStdout_ = false;
  int width_ = 0, height_ = 0;
  int writeErrno_ = 0;
  uint64_t bytes_ = 0;
  std::string name_;  // the path as given, for messages
  posix::ReplacingFile file_;
  std::vector<uint8_t> buffer_;
};
