// The fatal stop's report on either screen, and the snapshot that the
// presenter takes.
#include <gtest/gtest.h>

#include <string>

#include "media/media.h"
#include "media/screen/display.h"
#include "test_program.h"

namespace {

// The catch copies grid rows 4 to 8 while the stop is still on its way out of the callable, so the
// report is already drawn but the run has not yet ended; the same catch-and-copy pattern recurs
// below.
TEST(FatalStop, ReportsOnTheGraphicsScreenFromANewLineAndEndsTheRun) {
    mediatest::TestPlatform platform;
    std::string rows;
    ::testing::internal::CaptureStderr();
    const auto end = mediatest::run(
        [&] {
            mediatest::freshGraphics();
            media::setColour(0);  // the report must show even so
            media::locate(3, 5);
            media::printText("abc", false);
            try {
                media::setPaletteEntry(12, 64);
            } catch (...) {
                for (int row = 4; row <= 8; ++row) rows += mediatest::gridRow(row);
                // The stop is rethrown so that it still reaches run; the status and reason checked
                // below come from it.
                throw;
            }
        },
        platform);
    // Standard error was captured from just before the run, because the report is also written
    // there, as the last two checks require.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // A fatal stop ends the run with status 1 and a reason made of "fatal: " followed by the
    // message that the platform also receives.
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.reason, "fatal: Illegal function call");
    EXPECT_EQ(platform.fatalMessages, std::vector<std::string>{"Illegal function call"});

    // Message and location from the start of row 4, the closing line on the
    // row after them.
    EXPECT_EQ(rows.rfind("Illegal function call in setPaletteEntry(12, 64)", 0), 0u) << rows;
    // "abc" was printed on the row above and left the cursor mid-line, yet the report must begin
    // at the first column of row 4 (the check above it), and the closing line must start a row of
    // its own.
    const auto closing = rows.find("Hit any key to return to system");
    ASSERT_NE(closing, std::string::npos) << rows;
    // The copied rows are treated as 40 characters each, so a position that is a multiple of 40 is
    // the first column of some row.
    EXPECT_EQ(closing % 40, 0u);
    EXPECT_NE(errors.find("Illegal function call in setPaletteEntry(12, 64)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Hit any key to return to system"), std::string::npos) << errors;
}

TEST(FatalStop, ReportsOnTheTextScreen) {
    std::string screen;
    ::testing::internal::CaptureStderr();
    const auto end = mediatest::run([&] {
        mediatest::freshGraphics();
        media::setTextMode();
        media::printText(">", false);  // the report fits the rest of this row, yet starts a new one
        try {
            media::setColour(32);
        } catch (...) {
            // The snapshot's text cells are flattened row by row; on this 80-column screen index
            // 80 is the start of row 1 and 160 the start of row 2.
            media::DisplaySnapshot shot;
            media::takeSnapshot(shot);
            for (const auto& cell : shot.text) screen += static_cast<char>(cell.character);
            throw;
        }
    });
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(end.reason, "fatal: Illegal function call");
    // Only ">" and a blank follow on row 0: the report does not use the room left on that row.
    EXPECT_EQ(screen.substr(0, 2), ">" " ");
    EXPECT_EQ(screen.find("Illegal function call in setColour(32)"), 80u) << screen.substr(0, 240);
    EXPECT_EQ(screen.find("Hit any key to return to system"), 160u) << screen.substr(0, 240);
}

TEST(Snapshot, KeepsWhatWasDrawnAndErasedUntilItIsTaken) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::DisplaySnapshot shot;
        media::takeSnapshot(shot);
        // The change counter is kept so the next checks can show that drawing advanced it.
        const auto before = shot.changes;
        EXPECT_EQ(shot.mode, media::DisplayMode::Graphics);

        media::setPixel(5, 5, 12);
        // The pixel is drawn and erased before any snapshot: pixels then shows 0 while flash still
        // holds the 12 that was briefly there.
        media::setPixel(5, 5, 0);
        media::fillBox(10, 10, 12, 12, 11);
        EXPECT_GT(media::displayChanges(), before);
        media::takeSnapshot(shot);
        // Both arrays are row-major, 320 wide, so (5, 5) sits at index 5 * 320 + 5.
        EXPECT_EQ(shot.pixels[5 * 320 + 5], 0);
        EXPECT_EQ(shot.flash[5 * 320 + 5], 12);
        EXPECT_EQ(shot.flash[11 * 320 + 11], 11);
        EXPECT_EQ(shot.changes, media::displayChanges());

        // A second snapshot with nothing drawn in between clears flash back to 0, while pixels
        // keep the box's colour 11.
        media::takeSnapshot(shot);
        EXPECT_EQ(shot.flash[5 * 320 + 5], 0);
        EXPECT_EQ(shot.pixels[11 * 320 + 11], 11);
    });
}

}  // namespace
