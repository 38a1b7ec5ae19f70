// whirl-record end to end: the GIF it writes, read back with giflib's decoder,
// against the picture and the rotated colour table; and the files it must
// not leave behind.
#include <dirent.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/palette.h"
#include "runtime/graphics.h"
#include "machine/scanout.h"
#include "machine/vga.h"
#include "tools/record/record_loop.h"
#include "programs/rings.h"

namespace {

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/whirl-record-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Runs whirl-record with `args`; returns its exit code, stderr in `err`.
  int record(const std::string& args, std::string* err = nullptr) {
    std::string errFile = dir_ + "/.stderr";
    int status = std::system((std::string(WHIRL_RECORD_PATH) + " " + args + " >/dev/null 2>" + errFile).c_str());
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    if (err) *err = text.str();
    unlink(errFile.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::set<std::string> files() const {
    std::set<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
      closedir(d);
    }
    return names;
  }

  std::string dir_;
};

struct Gif {
  GifFileType* file = nullptr;
  explicit Gif(const std::string& path) {
    int error = 0;
    file = DGifOpenFileName(path.c_str(), &error);
    if (file && DGifSlurp(file) != GIF_OK) {
      DGifCloseFile(file, &error);
      file = nullptr;
    }
  }
  ~Gif() {
    int error = 0;
    if (file) DGifCloseFile(file, &error);
  }
};

// The picture the programs draw, as colour indices, and the table they load.
std::vector<uint8_t> thePicture(int16_t table[256][3]) {
  enterGraphicsHeadless();
  buildColourTable();
  std::memcpy(table, ColourTable, sizeof ColourTable);
  uploadPalette();
  drawRings();
  return {vga::screenMemory, vga::screenMemory + vga::kScreenBytes};
}


// Whether frame 0's extensions hold NETSCAPE2.0 with loop count 0.
bool loopsForEver(const SavedImage& first) {
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& app = first.ExtensionBlocks[i];
    const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
    if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
        std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.Function == CONTINUE_EXT_FUNC_CODE &&
        data.ByteCount == 3)
      return data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
  }
  return false;
}

TEST_F(RecordTest, TheLoopIsOneWholeColourCycleOfThePicture) {
  ASSERT_EQ(record("'" + dir_ + "/loop.gif'"), 0);
  EXPECT_EQ(files(), std::set<std::string>{"loop.gif"});
  Gif gif(dir_ + "/loop.gif");
  ASSERT_NE(gif.file, nullptr);
  ASSERT_EQ(gif.file->SWidth, 320);
  ASSERT_EQ(gif.file->SHeight, 200);
  ASSERT_EQ(gif.file->ImageCount, 255);
  EXPECT_TRUE(loopsForEver(gif.file->SavedImages[0]));

  int16_t table[256][3];
  const std::vector<uint8_t> picture = thePicture(table);
  for (int f = 0; f < gif.file->ImageCount; ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    const SavedImage& image = gif.file->SavedImages[f];
    ASSERT_EQ(image.ImageDesc.Left, 0);
    ASSERT_EQ(image.ImageDesc.Top, 0);
    ASSERT_EQ(image.ImageDesc.Width, 320);
    ASSERT_EQ(image.ImageDesc.Height, 200);
    ASSERT_FALSE(image.ImageDesc.Interlace);
    EXPECT_EQ(std::memcmp(image.RasterBits, picture.data(), picture.size()), 0);
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.file, f, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 2);
    EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    // After f + 1 steps entry k shows what table entry k + f + 1 held, round
    // the cycle 1..255; entry 0 stays black. The last frame is the table itself.
    const ColorMapObject* map = image.ImageDesc.ColorMap;
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->ColorCount, 256);
    EXPECT_EQ(map->Colors[0].Red | map->Colors[0].Green | map->Colors[0].Blue, 0);
    int mismatches = 0;
    for (int k = 1; k < 256; ++k) {
      const int16_t* want = table[(k - 1 + f + 1) % 255 + 1];
      const GifColorType& got = map->Colors[k];
      if (got.Red != widenComponent(uint8_t(want[0])) || got.Green != widenComponent(uint8_t(want[1])) ||
          got.Blue != widenComponent(uint8_t(want[2])))
        ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(RecordTest, ScaledFramesKeepTheFourToThreeShapeByNearestRow) {
  ASSERT_EQ(record("--scale 2 '" + dir_ + "/big.gif'"), 0);
  Gif gif(dir_ + "/big.gif");
  ASSERT_NE(gif.file, nullptr);
  ASSERT_EQ(gif.file->SWidth, 640);
  ASSERT_EQ(gif.file->SHeight, 480);
  ASSERT_EQ(gif.file->ImageCount, 255);
  int16_t table[256][3];
  const std::vector<uint8_t> picture = thePicture(table);
  const uint8_t* frame = gif.file->SavedImages[0].RasterBits;
  int mismatches = 0;
  for (int y = 0; y < 480; ++y) {
    int row = (2 * y + 1) * 200 / 960;  // the source row under the centre of frame row y
    for (int x = 0; x < 640; ++x) mismatches += frame[y * 640 + x] != picture[size_t(row) * 320 + size_t(x / 2)];
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(RecordScale, RowsAndColumnsOfTheScaledFrame) {
  // Scale 5: every source pixel exactly 5 x 6.
  for (int y = 0; y < 1200; ++y) ASSERT_EQ(record::sourceRow(y, 5), y / 6) << "row " << y;
  for (int x = 0; x < 1600; ++x) ASSERT_EQ(record::sourceColumn(x, 5), x / 5) << "column " << x;
  // Scale 1: 240 rows from 200, one source row in five shown twice.
  std::vector<int> first;
  for (int y = 0; y < 12; ++y) first.push_back(record::sourceRow(y, 1));
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 2, 3, 4, 5, 6, 7, 7, 8, 9}));
  EXPECT_EQ(record::sourceRow(239, 1), 199);
  // No scale: the screen's own rows.
  EXPECT_EQ(record::frameWidth(0), 320);
  EXPECT_EQ(record::frameHeight(0), 200);
  EXPECT_EQ(record::sourceRow(199, 0), 199);
}

struct CliCase {
  const char* name;
  std::string args;  // "@" stands for the test's directory
  int exitCode;
  const char* message;  // expected in stderr
};

TEST_F(RecordTest, BadArgumentsAndUnwritableFilesLeaveNothingBehind) {
  mkdir((dir_ + "/taken.gif").c_str(), 0755);
  const CliCase cases[] = {
      {"no file", "", 2, "no output file"},
      {"two files", "@/a.gif @/b.gif", 2, "only one output file"},
      {"scale too large", "--scale 9 @/a.gif", 2, "--scale needs a number from 1 to 8"},
      {"scale not a number", "--scale=two @/a.gif", 2, "--scale needs a number"},
      {"unknown option", "--fast @/a.gif", 2, "unknown option --fast"},
      {"missing directory", "@/no/such/loop.gif", 1, "cannot write "},
      {"a directory in the way", "@/taken.gif", 1, "Is a directory"},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string args = c.args;
    for (size_t at; (at = args.find('@')) != std::string::npos;) args.replace(at, 1, dir_);
    std::string err;
    EXPECT_EQ(record(args, &err), c.exitCode);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(files(), std::set<std::string>{"taken.gif"});
  }
  std::string err;
  EXPECT_EQ(record("--help", &err), 0);

  // A file-size limit is a failed write like any other, not a signal that
  // leaves the half-written file behind.
  std::string limited = "ulimit -f 200; exec " + std::string(WHIRL_RECORD_PATH) + " '" + dir_ + "/big.gif' 2>'" +
                        dir_ + "/.stderr'";
  int status = std::system(("sh -c \"" + limited + "\"").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  std::ifstream in(dir_ + "/.stderr");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("cannot write"), std::string::npos) << text.str();
  unlink((dir_ + "/.stderr").c_str());
  EXPECT_EQ(files(), std::set<std::string>{"taken.gif"});
}

}  // namespace
