// The menu icons built from the program's picture: square at their theme
// size, centred on the rings, and made of the picture's own pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "frontends/window/icon.h"

namespace {

using Rgb = std::array<png_byte, 3>;

struct Image {
  int width = 0, height = 0;
  std::vector<png_byte> rgb;
  Rgb at(int x, int y) const {
    const png_byte* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Image readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    ADD_FAILURE() << path << ": " << png.message;
    return image;
  }
  png.format = PNG_FORMAT_RGB;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << png.message;
    return Image{};
  }
  image.width = int(png.width);
  image.height = int(png.height);
  return image;
}

// Colours along a line with repeats collapsed: a whole-pixel enlargement of
// a stretch of the picture collapses to a stretch of the picture's own list.
std::vector<Rgb> collapsed(const std::vector<Rgb>& line) {
  std::vector<Rgb> out;
  for (const Rgb& c : line)
    if (out.empty() || out.back() != c) out.push_back(c);
  return out;
}

bool containsRun(const std::vector<Rgb>& whole, const std::vector<Rgb>& part) {
  if (part.size() > whole.size()) return false;
  for (size_t i = 0; i + part.size() <= whole.size(); ++i)
    if (std::equal(part.begin(), part.end(), whole.begin() + long(i))) return true;
  return false;
}

// The rings' centre: the middle one of three background pixels.
constexpr int kCentreX = 162, kCentreY = 92;

class Icon : public ::testing::TestWithParam<int> {};

TEST_P(Icon, IsTheRingsCentreCroppedFromThePicture) {
  const int size = GetParam();
  const Image picture = readPng(GOLDEN_PICTURE);
  ASSERT_EQ(picture.width, 320);
  const std::string path = std::string(ICON_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/whirl.png";
  const Image icon = readPng(path);
  ASSERT_EQ(icon.width, size) << path;
  ASSERT_EQ(icon.height, size) << path;

  const int mid = size / 2;
  EXPECT_EQ(icon.at(mid, mid), picture.at(kCentreX, kCentreY)) << "the icon's centre is the rings' centre";

  // Through the centre, across and down, the icon shows the picture's
  // colours in the picture's order, with nothing blended or skipped.
  std::vector<Rgb> iconRow, iconColumn, pictureRow, pictureColumn;
  for (int i = 0; i < size; ++i) {
    iconRow.push_back(icon.at(i, mid));
    iconColumn.push_back(icon.at(mid, i));
  }
  for (int x = 0; x < picture.width; ++x) pictureRow.push_back(picture.at(x, kCentreY));
  for (int y = 0; y < picture.height; ++y) pictureColumn.push_back(picture.at(kCentreX, y));
  const std::vector<Rgb> row = collapsed(iconRow), column = collapsed(iconColumn);
  EXPECT_TRUE(containsRun(collapsed(pictureRow), row));
  EXPECT_TRUE(containsRun(collapsed(pictureColumn), column));

  // More than the background: the rings around it are in view.
  EXPECT_GE(row.size(), 5u);
  EXPECT_GE(column.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(ThemeSizes, Icon, ::testing::Values(48, 128, 256));

TEST(WindowIcon, IsTheMenusIconPixelForPixel) {
  const Image menu = readPng(std::string(ICON_DIR) + "/48x48/apps/whirl.png");
  ASSERT_EQ(kWindowIconSize, 48);
  ASSERT_EQ(menu.width, kWindowIconSize);
  ASSERT_EQ(menu.rgb.size(), size_t(kWindowIconSize) * size_t(kWindowIconSize) * 3);
  EXPECT_TRUE(std::equal(menu.rgb.begin(), menu.rgb.end(), kWindowIconRgb));
}

}  // namespace
