// Screenshots made without a window: the picture at 4:3 and 1280x960 with
// its pixels sharp across and smoothed only where 200 rows become 960, and
// files that never overwrite one another and never stay half written.
#include "media/sdl/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

namespace media::sdl {
namespace {

namespace fs = std::filesystem;

// Opaque colours in ARGB, alpha in the top byte; the test expects palette entry {63, 0, 0} to come
// out as Red.
constexpr Argb Black = 0xFF000000u;
constexpr Argb Red = 0xFFFF0000u;

// Reads a pixel row by row with no bounds check, e.g. (41, 482) in the 1280-wide image is index
// 482 * 1280 + 41 = 617001.
Argb at(const Image& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y * image.size.width + x)];
}

// Bits 16 to 23 of an ARGB pixel, from 0 to 255.
int red(Argb p) { return static_cast<int>((p >> 16) & 0xFF); }

// The graphics screen is 320 pixels wide, so each pixel becomes exactly 4 of the 1280 columns; 200
// rows becoming 960 is not a whole number per row, so rows are blended.
TEST(ScreenshotPicture, GraphicsScreenIsSharpAcrossAndStretchedTo43) {
    auto snapshot = std::make_unique<DisplaySnapshot>();
    snapshot->mode = DisplayMode::Graphics;
    snapshot->palette[4] = {63, 0, 0};
    snapshot->pixels[100 * 320 + 10] = 4;
    const Image image = screenshotPicture(*snapshot);
    ASSERT_EQ(image.size, (Size{1280, 960}));
    ASSERT_EQ(image.pixels.size(), 1280u * 960u);
    // Screen pixel (10, 100) covers columns 40..43 exactly and rows of
    // 100 * 4.8 = 480 to 484.8, with the rows at its edges blended.
    for (int x : {40, 41, 42, 43}) EXPECT_EQ(at(image, x, 482), Red) << x;
    // Columns 39 and 44, just outside 40..43, stay pure black, so nothing is blurred across.
    EXPECT_EQ(at(image, 39, 482), Black);
    EXPECT_EQ(at(image, 44, 482), Black);
    EXPECT_EQ(at(image, 41, 476), Black);
    EXPECT_EQ(at(image, 41, 489), Black);
    // Row 480 sits on the top edge where black meets red, so a smooth stretch gives a red strictly
    // between 0 and 255.
    const int edge = red(at(image, 41, 480));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255) << "the stretch from 800 to 960 rows is smooth";
}

// Text mode also comes out at 1280x960, 2 columns per pixel of its 640, so x = 8 falls inside the
// top-left cell and x = 17 outside it.
TEST(ScreenshotPicture, TextScreenFillsTheSameSize) {
    auto snapshot = std::make_unique<DisplaySnapshot>();
    snapshot->mode = DisplayMode::Text;
    snapshot->text[0] = {0xDB, 15};  // a full block, white, in the top left cell
    const Image image = screenshotPicture(*snapshot);
    ASSERT_EQ(image.size, (Size{1280, 960}));
    EXPECT_EQ(at(image, 8, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(image, 17, 10), Black) << "the cell is 8 pixels of 640 wide, 16 here";
}

// Gives each test its own fresh folder under /tmp, and afterwards removes it with everything in
// it.
class ScreenshotFolder : public ::testing::Test {
protected:
    ScreenshotFolder() {
        char pattern[] = "/tmp/oranger-shots-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~ScreenshotFolder() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// The size a PNG file says it has, or 0x0 when libpng cannot read it.
Size pngSize(const fs::path& path) {
    // libpng's simplified API needs the struct zeroed and its version set before begin_read, which
    // reads only the header.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
    const Size size{static_cast<int>(png.width), static_cast<int>(png.height)};
    png_image_free(&png);
    return size;
}

// A file already under the plain name makes the next save take suffix -2 and the one after -3, and
// the first file keeps its 14 bytes.
TEST_F(ScreenshotFolder, SavesUnderTheTimeAndNeverOverwrites) {
    auto snapshot = std::make_unique<DisplaySnapshot>();
    const Image image = screenshotPicture(*snapshot);
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 11;
    noon.tm_mday = 24;
    noon.tm_hour = 12;
    noon.tm_min = 5;
    noon.tm_sec = 9;
    // A tm_isdst of -1 lets mktime work out daylight saving itself, so the fields are taken as
    // local time whatever the season.
    noon.tm_isdst = -1;
    const std::time_t when = std::mktime(&noon);

    std::ofstream(folder_ / "orbit-ranger-20261224-120509.png") << "someone's file";
    const SavedScreenshot first = saveScreenshot(image, folder_.string(), when);
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.path, (folder_ / "orbit-ranger-20261224-120509-2.png").string());
    const SavedScreenshot second = saveScreenshot(image, folder_.string(), when);
    EXPECT_EQ(second.path, (folder_ / "orbit-ranger-20261224-120509-3.png").string());
    EXPECT_EQ(pngSize(first.path), (Size{1280, 960}));
    EXPECT_EQ(fs::file_size(folder_ / "orbit-ranger-20261224-120509.png"), 14u);
}

TEST_F(ScreenshotFolder, AFailedSaveSaysWhyAndLeavesNoFile) {
    auto snapshot = std::make_unique<DisplaySnapshot>();
    const SavedScreenshot missing = saveScreenshot(screenshotPicture(*snapshot), (folder_ / "gone").string(), 0);
    EXPECT_EQ(missing.path, "");
    EXPECT_NE(missing.error, "");

    // The disk fills up part way: the part written is removed again.
    rlimit limit{};
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with it
    // ignored, the write fails instead and the save must report it.
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops to 512 bytes; keeping the hard limit lets the old soft limit be
    // set back afterwards.
    const rlimit small{512, limit.rlim_max};  // the black picture packs into some 4 KiB
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SavedScreenshot full = saveScreenshot(screenshotPicture(*snapshot), folder_.string(), 0);
    // Restored before any check, so neither the limit nor the ignored signal carries over into
    // later tests.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(full.path, "");
    EXPECT_NE(full.error, "");
    EXPECT_TRUE(fs::is_empty(folder_)) << "a part-written picture was left";
}

TEST_F(ScreenshotFolder, GoesToThePicturesFolderWhenThereIsOne) {
    // The pointer getenv returns may not survive setenv, so each old value is copied into a string
    // before it is changed.
    const char* saved = std::getenv("XDG_PICTURES_DIR");
    const std::string keep = saved != nullptr ? saved : "";
    setenv("XDG_PICTURES_DIR", folder_.c_str(), 1);
    EXPECT_EQ(screenshotFolder(), folder_.string());
    setenv("XDG_PICTURES_DIR", (folder_ / "none").c_str(), 1);
    const char* home = std::getenv("HOME");
    const std::string keepHome = home != nullptr ? home : "";
    setenv("HOME", folder_.c_str(), 1);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string keepConfig = config != nullptr ? config : "";
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(screenshotFolder(), ".") << "no such folder, no user-dirs.dirs";
    fs::create_directories(folder_ / ".config");
    fs::create_directories(folder_ / "Bilder");
    // The environment's XDG_PICTURES_DIR still names a missing folder; the file's "$HOME/Bilder"
    // is expected with HOME expanded to folder_.
    std::ofstream(folder_ / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                          << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(screenshotFolder(), (folder_ / "Bilder").string());
    if (saved != nullptr) setenv("XDG_PICTURES_DIR", keep.c_str(), 1); else unsetenv("XDG_PICTURES_DIR");
    if (home != nullptr) setenv("HOME", keepHome.c_str(), 1);
    if (!keepConfig.empty()) setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
}

}  // namespace
}  // namespace media::sdl
