/*
 * Tests orsim's output formatters and writers directly, without running the program. soundLogLine,
 * traceLine and summaryLine each turn one value into a single text line, checked against exact
 * strings. renderSnapshot turns a display snapshot into a packed RGB image whose size depends on
 * the mode. writeScreenDump and writePng then put the snapshot's pixels or that image into files,
 * and the PNG is read back through libpng to compare byte for byte.
 */
#include "tools/orsim/outputs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <regex>

#include "media/screen/palette.h"
#include "tests/runner/process.h"

namespace orsim {
namespace {

TEST(SoundLog, OneTabSeparatedLinePerEntry) {
    using Kind = media::SoundEntry::Kind;
    // A tone of 0 is written as "silent", while a gap keeps the word "gap" even with 0 in the same
    // field.
    EXPECT_EQ(soundLogLine({Kind::Tone, 440, 33}), "tone\t440\t33");
    EXPECT_EQ(soundLogLine({Kind::Tone, 0, 10}), "silent\t0\t10");
    EXPECT_EQ(soundLogLine({Kind::Gap, 0, 22}), "gap\t0\t22");
}

TEST(Trace, OneJsonObjectWithTimeTypeAndFields) {
    // The time always carries six decimals, "type" always comes second, and the fields follow in
    // the order given.
    EXPECT_EQ(traceLine(12.5, "hit", {{"points", 30}}), R"({"time":12.500000,"type":"hit","points":30})");
    EXPECT_EQ(traceLine(0, "gameOver", {}), R"({"time":0.000000,"type":"gameOver"})");
    EXPECT_EQ(traceLine(1, "bombDrop", {{"column", -5}, {"kind", 3}}),
              R"({"time":1.000000,"type":"bombDrop","column":-5,"kind":3})");
    // A quote in the type is escaped with a backslash, so the line stays one valid JSON object.
    EXPECT_EQ(traceLine(1, "odd\"name", {}), R"({"time":1.000000,"type":"odd\"name"})");
}

// The 71.5717431 seconds print rounded to six decimals as 71.571743. A negative value prints with
// its sign. The stop reason comes last and is copied whole, spaces and colon included.
TEST(Summary, StableKeyValueLineWithTheStopLast) {
    Summary summary;
    summary.polls = 173146;
    summary.seconds = 71.5717431;
    summary.state.score = 120;
    summary.state.highScore = -5;
    summary.state.lives = 4;
    summary.state.waveId = 2;
    summary.state.waveTick = 17;
    summary.state.shipX = 139;
    summary.state.alienX = 101;
    summary.state.alienY = 10;
    summary.stop = "fatal: File not found";
    EXPECT_EQ(summaryLine(summary),
              "polls=173146 time=71.571743 score=120 highScore=-5 lives=4 waveId=2 waveTick=17 shipX=139 "
              "alienX=101 alienY=10 stop=fatal: File not found");
}

class Snapshot : public testing::Test {
protected:
    std::unique_ptr<media::DisplaySnapshot> snapshot = std::make_unique<media::DisplaySnapshot>();

    // The image is packed row by row at three bytes per pixel, so (319, 199) on a 320-wide image
    // starts at (199 * 320 + 319) * 3 = 191997.
    static std::array<std::uint8_t, 3> pixel(const Image& image, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
        return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
    }
};

// Palette entries run 0 to 63 and render scaled to 0 to 255, so the flash entry {0, 63, 63} comes
// out as {0, 255, 255}.
TEST_F(Snapshot, GraphicsGoThroughTheCurrentPalette) {
    snapshot->mode = media::DisplayMode::Graphics;
    snapshot->palette = media::defaultPalette();
    snapshot->palette[12] = {0, 63, 63};  // the title's flash
    snapshot->pixels[0] = 12;
    snapshot->pixels[199 * 320 + 319] = 19;  // the ramp's grey of level 11
    const Image image = renderSnapshot(*snapshot);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    EXPECT_EQ(pixel(image, 0, 0), (std::array<std::uint8_t, 3>{0, 255, 255}));
    EXPECT_EQ(pixel(image, 319, 199), (std::array<std::uint8_t, 3>{45, 45, 45}));
    EXPECT_EQ(pixel(image, 1, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

// The text screen is 80 by 25 cells of 8 by 16 pixels, giving 640 by 400. The full block in cell 0
// fills x 0 to 7 and y 0 to 15, so (8, 0) belongs to the next, empty cell and stays black.
TEST_F(Snapshot, TextScreenIsDrawnWithTallGlyphsInTheTextColours) {
    snapshot->mode = media::DisplayMode::Text;
    snapshot->palette.fill({63, 63, 63});  // the graphics palette does not colour text
    snapshot->text[0] = {0xDB, 12};        // full block, light red
    snapshot->text[24 * 80 + 79] = {0xDB, 16 + 11};  // blinking light cyan, shown lit
    const Image image = renderSnapshot(*snapshot);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    EXPECT_EQ(pixel(image, 0, 0), (std::array<std::uint8_t, 3>{255, 85, 85}));
    EXPECT_EQ(pixel(image, 7, 15), (std::array<std::uint8_t, 3>{255, 85, 85}));
    EXPECT_EQ(pixel(image, 8, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
    // The attribute 16 + 11 is expected to draw in colour 11's light cyan, so the bit above the
    // low four does not change the colour drawn.
    EXPECT_EQ(pixel(image, 639, 399), (std::array<std::uint8_t, 3>{85, 255, 255}));
}

TEST_F(Snapshot, FilesHoldThePixelsAndTheImage) {
    testing_support::TempDir dir;
    snapshot->mode = media::DisplayMode::Graphics;
    snapshot->palette = media::defaultPalette();
    // Filling with i % 251 gives a pattern that does not repeat every 320-byte row, so a misplaced
    // offset would show. The byte at 645 must read 645 % 251 = 143.
    for (std::size_t i = 0; i < snapshot->pixels.size(); ++i) snapshot->pixels[i] = static_cast<std::uint8_t>(i % 251);

    ASSERT_TRUE(writeScreenDump(*snapshot, (dir.path() / "screen.raw").string()));
    const std::string raw = testing_support::readFile(dir.path() / "screen.raw");
    ASSERT_EQ(raw.size(), 64000u);
    EXPECT_EQ(static_cast<std::uint8_t>(raw[320 * 2 + 5]), (320 * 2 + 5) % 251);

    const Image image = renderSnapshot(*snapshot);
    const std::string pngPath = (dir.path() / "screen.png").string();
    ASSERT_TRUE(writePng(image, pngPath));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, pngPath.c_str()), 0);
    // The file is read back as 8-bit RGB so its bytes line up with image.rgb for a direct
    // comparison.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, back.data(), 0, nullptr), 0);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(back, image.rgb);

    // Both writers must report failure when the folder they would write into does not exist.
    EXPECT_FALSE(writeScreenDump(*snapshot, (dir.path() / "missing" / "screen.raw").string()));
    EXPECT_FALSE(writePng(image, (dir.path() / "missing" / "screen.png").string()));
}

}  // namespace
}  // namespace orsim
