// After topwipe's "J" the game starts with a high score of 0 and shows it in
// the status line.
#include <gtest/gtest.h>

#include <string>

#include "media/screen/display.h"
#include "media/text/glyphs.h"
#include "tests/runner/process.h"

namespace {

using testing_support::readFile;
using testing_support::runProcess;
using testing_support::TempDir;
using testing_support::writeFile;

// The 8x8 cell (row, column) of a screen dump shows `character` in `colour`.
// Only glyph rows 1..6 are compared: the status line's rules cross rows 0 and 7.
bool cellShows(const std::string& screen, int row, int column, char character, int colour) {
    const std::uint8_t* glyph = media::glyph8x8(static_cast<std::uint8_t>(character));
    for (int y = 1; y < 7; ++y) {
        for (int x = 0; x < 8; ++x) {
            const auto pixel = static_cast<std::uint8_t>(screen[(8 * (row - 1) + y) * 320 + 8 * (column - 1) + x]);
            const int expected = (glyph[y] & (0x80 >> x)) != 0 ? colour : 0;
            if (pixel != expected) return false;
        }
    }
    return true;
}

TEST(TopwipeThenGame, NextStartReadsAHighScoreOfZero) {
    TempDir data;
    testing_support::writeGameData(data.path(), 1234);
    testing_support::ProcessOptions options;
    options.directory = data.path();
    options.input = "J\n";
    ASSERT_EQ(runProcess(TOPWIPE_PATH, {}, options).status, 0);

    // Leave the title and the first announcement; stop during the first wave.
    writeFile(data.path() / "keys", "at 30 space\nat 40 space\n");
    const auto result = runProcess(ORSIM_PATH, {"--data", data.path().string(), "--keys", (data.path() / "keys").string(),
                                                "--until-time", "45", "--dump-screen",
                                                (data.path() / "screen").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(" highScore=0 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" stop=time"), std::string::npos) << result.out;

    // Status line, row 1: "HIGH:" from column 15, then the field " 0 ".
    const std::string screen = readFile(data.path() / "screen");
    ASSERT_EQ(screen.size(), 64000u);
    EXPECT_TRUE(cellShows(screen, 1, 15, 'H', 7));
    EXPECT_TRUE(cellShows(screen, 1, 20, ' ', 7));
    EXPECT_TRUE(cellShows(screen, 1, 21, '0', 7));
    EXPECT_TRUE(cellShows(screen, 1, 22, ' ', 7));
}

}  // namespace
