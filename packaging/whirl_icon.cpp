// whirl-icon: makes the menu icon from the program's own start picture, a
// 320 x 200 capture. The icon is a square crop on the rings' centre in which
// every picture pixel becomes a block of whole icon pixels, so no colour is
// blended and nothing is drawn that the program did not draw.
//
//   whirl-icon PICTURE.png SIZE ICON.png
//   whirl-icon PICTURE.png SIZE ICON.cpp   (the same pixels as C++ source, for
//                                          the window's own icon)
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The rings are centred on the middle of these three background pixels:
// (161, 92), (162, 92) and (163, 92).
constexpr int kCentreX = 162;
constexpr int kCentreY = 92;

// Icon pixels per picture pixel for an icon of `size`. About 43 of the
// picture's rows fill every size (6 icon rows each at 256), and the columns
// are as near the VGA pixel's 5:6 shape as whole numbers allow, never wider.
void blockFor(int size, int& across, int& down) {
  down = std::max(1, int(std::lround(size * 6 / 256.0)));
  across = std::max(1, down * 5 / 6);
}

int fail(const char* what, const char* detail) {
  std::fprintf(stderr, "whirl-icon: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  return 1;
}

// The icon as the definitions frontends/window/icon.h declares: RGB, row by
// row from the top.
int writeSource(const std::string& path, int size, const std::vector<png_byte>& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return fail(path.c_str(), std::strerror(errno));
  std::fprintf(f, "// Made by whirl-icon from the program's start picture; do not edit.\n");
  std::fprintf(f, "#include \"frontends/window/icon.h\"\n\n");
  std::fprintf(f, "extern const int kWindowIconSize = %d;\n", size);
  std::fprintf(f, "extern const unsigned char kWindowIconRgb[] = {");
  for (size_t i = 0; i < rgb.size(); ++i) std::fprintf(f, "%s%u,", i % 24 ? "" : "\n ", unsigned(rgb[i]));
  std::fprintf(f, "\n};\n");
  if (std::fclose(f) != 0) return fail(path.c_str(), std::strerror(errno));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("Usage: whirl-icon PICTURE.png SIZE ICON.png|ICON.cpp\n", stderr);
    return 2;
  }
  char* end = nullptr;
  long sizeArg = std::strtol(argv[2], &end, 10);
  if (*end || sizeArg < 16 || sizeArg > 1024) return fail("SIZE must be from 16 to 1024", argv[2]);
  const int size = int(sizeArg);

  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&in, argv[1])) return fail(argv[1], in.message);
  in.format = PNG_FORMAT_RGB;
  std::vector<png_byte> picture(PNG_IMAGE_SIZE(in));
  if (!png_image_finish_read(&in, nullptr, picture.data(), 0, nullptr)) return fail(argv[1], in.message);
  const int width = int(in.width), height = int(in.height);
  if (kCentreX >= width || kCentreY >= height) return fail(argv[1], "too small for the rings' centre");

  int across, down;
  blockFor(size, across, down);
  // Pixel (kCentreX, kCentreY) covers the icon's centre point and icon pixel
  // (size / 2, size / 2); a crop reaching past the picture's edge repeats the
  // edge pixels.
  std::vector<png_byte> icon(size_t(size) * size * 3);
  for (int row = 0; row < size; ++row) {
    int y = kCentreY + int(std::floor(0.5 + (row - size / 2.0) / down));
    y = std::clamp(y, 0, height - 1);
    for (int col = 0; col < size; ++col) {
      int x = kCentreX + int(std::floor(0.5 + (col - size / 2.0) / across));
      x = std::clamp(x, 0, width - 1);
      std::copy_n(&picture[(size_t(y) * width + x) * 3], 3, &icon[(size_t(row) * size + col) * 3]);
    }
  }

  const std::string target = argv[3];
  if (target.size() > 4 && target.compare(target.size() - 4, 4, ".cpp") == 0) return writeSource(target, size, icon);

  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = png_uint_32(size);
  out.height = png_uint_32(size);
  out.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&out, argv[3], 0, icon.data(), 0, nullptr)) return fail(argv[3], out.message);
  return 0;
}
