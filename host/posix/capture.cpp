/*
 * Writes the graphics screen as a 256-colour palette PNG into a ReplacingFile, which is committed
 * only once libpng and fclose have both succeeded. Errors inside libpng jump back to the setjmp in
 * writeIndexedPng, which cleans up and builds the message. When no screenshot is due, that counts
 * as success.
 */
#include "host/posix/capture.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/posix/replace_file.h"
#include "host/posix/settings.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace {

// libpng's complaints become the program's one message, never lines of their own.
void onPngError(png_structp png, png_const_charp message) {
  if (auto* reason = static_cast<std::string*>(png_get_error_ptr(png))) *reason = message;
  // libpng requires its error handler not to return, so control leaves by the jump.
  png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool writeIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t dac[256][3],
                     std::string& error) {
  posix::ReplacingFile target;
  std::string why;
  if (!target.open(path, why)) {
    error = "whirl: cannot write screenshot " + host::printable(target.name()) + ": " + why;
    return false;
  }
  // The stream gets a duplicate descriptor, so that fclose leaves the target's own one open for
  // the commit.
  std::FILE* file = fdopen(dup(target.fd()), "wb");
  if (!file) {
    error = "whirl: cannot write screenshot " + host::printable(target.name()) + ": " + std::strerror(errno);
    return false;
  }
  // Static storage keeps its value across the jump. It is set again on each call, as it would
  // otherwise still hold the last failure's text.
  static std::string reason;
  reason = "PNG encoding failed";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, onPngError, onPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp gives 0 at first; an error in a later libpng call comes back here with a nonzero value
  // and takes this branch.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    // Read before the cleanup, which may change errno, and only when the stream itself failed;
    // otherwise libpng's reason is used.
    int writeErrno = std::ferror(file) ? errno : 0;
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "whirl: cannot write screenshot " + host::printable(target.name()) + ": " +
            (writeErrno ? std::strerror(writeErrno) : reason);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, vga::kWidth, vga::kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  uint8_t wide[256][3];
  widenDac(dac, wide);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = png_color{wide[i][0], wide[i][1], wide[i][2]};
  png_set_PLTE(png, info, palette, 256);
  // A VGA pixel on a 4:3 screen is 5 wide to 6 tall.
  png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  // Rows are packed palette indexes, so pixels must hold kWidth * kHeight bytes.
  for (int y = 0; y < vga::kHeight; ++y) png_write_row(png, pixels + y * vga::kWidth);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // fclose writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(file) != 0) why = std::strerror(errno);
  // A reason already set skips the commit.
  if (!why.empty() || !target.commit(why)) {
    error = "whirl: cannot write screenshot " + host::printable(target.name()) + ": " + why;
    return false;
  }
  return true;
}

bool writeScreenshotIfAsked(std::string& error) {
  const char* path = posix::settings().screenshot;
  if (!path || !*path || vga::videoMode != vga::kGraphicsMode) return true;
  return writeIndexedPng(path, vga::screenMemory, vga::dacRgb, error);
}
