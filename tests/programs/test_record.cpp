// whirl-record end to end: the GIF it writes, read back with giflib's decoder,
// against the picture and the rotated colour table; and the files it must
// not leave behind.
#include <dirent.h>
#include <pty.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
  void TearDown() override { std::filesystem::remove_all(dir_); }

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

// The start table widened to 8 bits and rotated `steps` times: entry k holds
// table entry k + steps, round the cycle 1..255; entry 0 stays.
std::array<std::array<uint8_t, 3>, 256> rotatedColours(const int16_t table[256][3], int steps) {
  std::array<std::array<uint8_t, 3>, 256> out{};
  for (int k = 0; k < 256; ++k) {
    const int16_t* from = table[k == 0 ? 0 : (k - 1 + steps) % 255 + 1];
    for (int c = 0; c < 3; ++c) out[size_t(k)][size_t(c)] = widenComponent(uint8_t(from[c]));
  }
  return out;
}

extern "C" int appendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// The loop at `scale` written as the recorder first did: every frame through
// giflib, its own table and the whole picture encoded again.
std::vector<uint8_t> referenceGif(int scale) {
  int16_t table[256][3];
  const std::vector<uint8_t> frame = record::scalePicture(thePicture(table), scale);
  const int w = record::frameWidth(scale), h = record::frameHeight(scale);
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendBytes, &error);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, nullptr);
  static const uint8_t kLoop[3] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
  EGifPutExtensionBlock(gif, 3, kLoop);
  EGifPutExtensionTrailer(gif);
  for (int f = 0; f < 255; ++f) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = 2;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType control[4];
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&gcb, control)), control);
    const auto colours = rotatedColours(table, f + 1);
    GifColorType entries[256];
    for (int k = 0; k < 256; ++k) entries[k] = {colours[size_t(k)][0], colours[size_t(k)][1], colours[size_t(k)][2]};
    ColorMapObject* map = GifMakeMapObject(256, entries);
    EGifPutImageDesc(gif, 0, 0, w, h, false, map);
    GifFreeMapObject(map);
    for (int y = 0; y < h; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(frame.data() + size_t(y) * size_t(w)), w);
  }
  EGifCloseFile(gif, &error);
  return out;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expectSameBytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got.size(), want.size());
  auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  EXPECT_TRUE(diff.first == got.end() && diff.second == want.end())
      << "first difference at byte " << (diff.first - got.begin());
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

// Frame f of a recording at `steps` a frame shows the DAC after (f + 1) x
// steps rotation steps: entry k holds what table entry k + (f + 1) x steps
// held, round the cycle 1..255, and entry 0 stays black. So the last frame
// is the start table and the first follows it as every frame its forerunner.
TEST_F(RecordTest, EveryFrameIsTheTableRotatedByItsStepsAndTheLoopCloses) {
  int16_t table[256][3];
  const std::vector<uint8_t> picture = thePicture(table);
  for (int steps : {1, 3, 5, 15, 17, 51, 85}) {
    SCOPED_TRACE(testing::Message() << "--steps " << steps);
    const std::string path = dir_ + "/steps" + std::to_string(steps) + ".gif";
    ASSERT_EQ(record("--steps " + std::to_string(steps) + " '" + path + "'"), 0);
    Gif gif(path);
    ASSERT_NE(gif.file, nullptr);
    ASSERT_EQ(gif.file->SWidth, 320);
    ASSERT_EQ(gif.file->SHeight, 200);
    ASSERT_EQ(gif.file->ImageCount, 255 / steps);
    EXPECT_TRUE(loopsForEver(gif.file->SavedImages[0]));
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
      const ColorMapObject* map = image.ImageDesc.ColorMap;
      ASSERT_NE(map, nullptr);
      ASSERT_EQ(map->ColorCount, 256);
      const auto want = rotatedColours(table, (f + 1) * steps);
      int mismatches = 0;
      for (int k = 0; k < 256; ++k) {
        const GifColorType& got = map->Colors[k];
        mismatches += got.Red != want[size_t(k)][0] || got.Green != want[size_t(k)][1] || got.Blue != want[size_t(k)][2];
      }
      EXPECT_EQ(mismatches, 0);
    }
    // The last frame shows the table as loaded.
    const ColorMapObject* last = gif.file->SavedImages[gif.file->ImageCount - 1].ImageDesc.ColorMap;
    int differ = 0;
    for (int k = 0; k < 256; ++k) differ += last->Colors[k].Green != widenComponent(uint8_t(table[k][1]));
    EXPECT_EQ(differ, 0);
  }
}

// Each frame encoded afresh through giflib, as the recorder once did, must
// give exactly the file it writes now, header to trailer.
TEST_F(RecordTest, TheFileIsByteForByteWhatFrameByFrameEncodingGives) {
  for (int scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "--scale " << scale);
    const std::string path = dir_ + "/scaled.gif";
    ASSERT_EQ(record("--scale " + std::to_string(scale) + " '" + path + "'"), 0);
    expectSameBytes(readFile(path), referenceGif(scale));
  }
  // And the default recording is the one docs/GUIDE.md shows.
  ASSERT_EQ(record("'" + dir_ + "/loop.gif'"), 0);
  expectSameBytes(readFile(dir_ + "/loop.gif"), readFile(GOLDEN_DIR "/../../docs/loop.gif"));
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
      {"steps not dividing 255", "--steps 4 @/a.gif", 2, "--steps needs a number that divides 255"},
      {"steps of the whole cycle", "--steps=255 @/a.gif", 2, "--steps needs"},
      {"no steps", "--steps 0 @/a.gif", 2, "--steps needs"},
      {"steps not a number", "--steps five @/a.gif", 2, "--steps needs"},
      {"steps without a value", "@/a.gif --steps", 2, "--steps needs"},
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

// What a folder holds, recursively: every name with its type, link text, or
// mode and contents, so that "nothing was touched" can be checked.
std::map<std::string, std::string> snapshot(const std::string& dir, const std::string& prefix = "") {
  std::map<std::string, std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name, key = prefix + name;
    struct stat st {};
    lstat(path.c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      char link[4096];
      ssize_t n = readlink(path.c_str(), link, sizeof link);
      out[key] = "link -> " + std::string(link, size_t(n > 0 ? n : 0));
    } else if (S_ISDIR(st.st_mode)) {
      out[key] = "folder";
      auto inner = snapshot(path, key + "/");
      out.insert(inner.begin(), inner.end());
    } else if (S_ISFIFO(st.st_mode)) {
      out[key] = "fifo";
    } else {
      std::ostringstream text;
      const std::vector<uint8_t> bytes = readFile(path);
      text << "file " << std::oct << (st.st_mode & 0777) << std::dec << " " << bytes.size() << " "
           << std::hash<std::string>()(std::string(bytes.begin(), bytes.end()));
      out[key] = text.str();
    }
  }
  closedir(d);
  return out;
}

std::string fileEntry(const std::vector<uint8_t>& bytes, mode_t mode) {
  std::ostringstream text;
  text << "file " << std::oct << mode << std::dec << " " << bytes.size() << " "
       << std::hash<std::string>()(std::string(bytes.begin(), bytes.end()));
  return text.str();
}

struct TargetCase {
  const char* name;
  const char* setup;   // shell commands run in the case's own folder
  const char* path;    // given to whirl-record, relative to that folder
  const char* writes;  // the file that gets the GIF, or null when refused
  mode_t mode;         // the mode it then has; 0: a new file's
  const char* message; // expected in stderr when refused
};

TEST_F(RecordTest, LinksAreFollowedAndWhatIsNoRegularWritableFileIsRefused) {
  const std::vector<uint8_t> gif = referenceGif(0);
  const mode_t mask = umask(0);
  umask(mask);
  const TargetCase cases[] = {
      {"a FIFO", "mkfifo pipe", "pipe", nullptr, 0, "it is a FIFO, not a regular file"},
      {"a link to a FIFO", "mkfifo pipe && ln -s pipe loop.gif", "loop.gif", nullptr, 0,
       "/pipe): it is a FIFO"},
      {"a read-only file", "echo old > loop.gif && chmod 444 loop.gif", "loop.gif", nullptr, 0, "it is read-only"},
      {"a file with no write bit for anyone", "echo old > loop.gif && chmod 500 loop.gif", "loop.gif", nullptr, 0,
       "it is read-only"},
      {"a link to a read-only file", "mkdir keep && echo old > keep/t.gif && chmod 444 keep/t.gif && "
       "ln -s keep/t.gif loop.gif", "loop.gif", nullptr, 0, "it is read-only"},
      {"a loop of links", "ln -s b.gif a.gif && ln -s a.gif b.gif", "a.gif", nullptr, 0,
       "Too many levels of symbolic links"},
      {"a link to a device", "ln -s /dev/null loop.gif", "loop.gif", nullptr, 0, "it is a device"},
      {"a file, keeping its mode", "echo old > loop.gif && chmod 600 loop.gif", "loop.gif", "loop.gif", 0600,
       nullptr},
      {"a link into another folder", "mkdir out && echo old > out/t.gif && ln -s out/t.gif loop.gif", "loop.gif",
       "out/t.gif", 0644, nullptr},
      {"a link to a file not there yet", "ln -s new.gif loop.gif", "loop.gif", "new.gif", 0, nullptr},
      {"a chain of links, one absolute", "mkdir out && ln -s \"$PWD/out/t.gif\" b.gif && ln -s b.gif loop.gif",
       "loop.gif", "out/t.gif", 0, nullptr},
  };
  bool fifoRefused = true;
  int n = 0;
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ + "/case" + std::to_string(n++);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(std::system(("cd '" + folder + "' && " + c.setup).c_str()), 0);
    struct stat null0 {}, null1 {};
    const bool device = std::strstr(c.setup, "/dev/") != nullptr;
    if (device) {
      // Were links to a FIFO replaced, this one might reach /dev: not tried.
      ASSERT_TRUE(fifoRefused) << "not run: a FIFO was not refused";
      ASSERT_EQ(stat("/dev/null", &null0), 0);
    }
    auto expected = snapshot(folder);
    if (c.writes) expected[c.writes] = fileEntry(gif, c.mode ? c.mode : 0666 & ~mask);

    std::string err;
    const int code = record("'" + folder + "/" + c.path + "'", &err);
    EXPECT_EQ(code, c.writes ? 0 : 1) << err;
    if (c.message) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    const bool untouched = snapshot(folder) == expected;
    EXPECT_TRUE(untouched);
    if (std::strstr(c.setup, "mkfifo")) fifoRefused = fifoRefused && code == 1 && untouched;
    if (device) {
      ASSERT_EQ(stat("/dev/null", &null1), 0);
      EXPECT_TRUE(S_ISCHR(null1.st_mode));
      EXPECT_EQ(null1.st_ino, null0.st_ino);
      EXPECT_EQ(null1.st_rdev, null0.st_rdev);
      EXPECT_EQ(null1.st_mode, null0.st_mode);
    }
  }
}

// Runs `script` with sh in the test's folder, WR standing for whirl-record.
int shell(const std::string& dir, const std::string& script) {
  const std::string cmd = "cd '" + dir + "' && WR='" + WHIRL_RECORD_PATH + "' && " + script;
  int status = std::system(("sh -c \"" + cmd + "\"").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RecordTest, DashWritesToStandardOutputButNotToATerminal) {
  const std::vector<uint8_t> gif = referenceGif(0);
  // Into a pipe, and into a file; the summary goes to standard error.
  ASSERT_EQ(shell(dir_, "{ \\$WR --steps 1 - 2>pipe.err; echo \\$? >pipe.rc; } | cat >piped.gif"), 0);
  ASSERT_EQ(shell(dir_, "\\$WR - >file.gif 2>file.err"), 0);
  expectSameBytes(readFile(dir_ + "/piped.gif"), gif);
  expectSameBytes(readFile(dir_ + "/file.gif"), gif);
  const std::vector<uint8_t> rc = readFile(dir_ + "/pipe.rc");
  EXPECT_EQ(std::string(rc.begin(), rc.end()), "0\n");
  const std::vector<uint8_t> summary = readFile(dir_ + "/file.err");
  EXPECT_NE(std::string(summary.begin(), summary.end()).find("standard output: 255 frames"), std::string::npos);
  EXPECT_EQ(files(), (std::set<std::string>{"file.err", "file.gif", "pipe.err", "pipe.rc", "piped.gif"}));

  // Closed standard output: a failed write, said so.
  EXPECT_EQ(shell(dir_, "\\$WR - >&- 2>closed.err"), 1);
  const std::vector<uint8_t> closed = readFile(dir_ + "/closed.err");
  EXPECT_NE(std::string(closed.begin(), closed.end()).find("cannot write standard output"), std::string::npos);

  // A terminal is refused before anything is written to it.
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    execl(WHIRL_RECORD_PATH, WHIRL_RECORD_PATH, "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  char chunk[4096];
  for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;) seen.append(chunk, size_t(got));
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(seen.find("cannot write standard output: it is a terminal"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("GIF8"), std::string::npos);
}

}  // namespace
