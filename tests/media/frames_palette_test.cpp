// Frames from the frame store, and the palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "media/media.h"
#include "media/screen/palette.h"
#include "test_program.h"

namespace {

// Writes a frame of w x h pixels into frame k of the store; pixel (c, r) gets
// colour (c + r) % 7, so that it holds zeros as well.
void storeFrame(int k, int w, int h) {
    // The span runs from frame k to the end of the store; per the size test below, that is (27 -
    // k) frames of 1604 bytes.
    const auto bytes = media::frameStoreFrom(k);
    // Width is stored in bits at eight per pixel, as a little-endian 16-bit value: width 40 gives
    // 320, written as 0x40 then 0x01.
    const int bits = 8 * w;
    bytes[0] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(bits >> 8);
    bytes[2] = static_cast<std::uint8_t>(h & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(h >> 8);
    // Pixel writes are capped at the bytes after the header, so a frame claiming more than remains
    // is written only in part and never past the span.
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(w * h), bytes.size() - 4);
    for (std::size_t i = 0; i < size; ++i) {
        const int c = static_cast<int>(i) % w, r = static_cast<int>(i) / w;
        // Colours run 0..6, with zeros wherever c + r is a multiple of 7, such as (0, 0) and (3,
        // 4).
        bytes[4 + i] = static_cast<std::uint8_t>((c + r) % 7);
    }
}

TEST(Frames, AreCopiedOpaquelyAtTheirCorner) {
    mediatest::run([] {
        mediatest::freshGraphics();
        storeFrame(3, 40, 40);
        // Background 9 is not among the frame's colours, so the check shows that zero pixels
        // overwrite it rather than letting it show through.
        media::fillBox(0, 0, 319, 199, 9);
        // 280 + 40 = 320 and 160 + 40 = 200: the last position at which a 40 by 40 frame still
        // fits.
        media::putFrame(3, 280, 160);
        int mismatches = 0;
        for (int r = 0; r < 40; ++r) {
            for (int c = 0; c < 40; ++c) mismatches += media::getPixel(280 + c, 160 + r) != (c + r) % 7;
        }
        EXPECT_EQ(mismatches, 0);
        // Nothing outside the frame's square changed.
        EXPECT_EQ(media::getPixel(279, 160), 9);
        EXPECT_EQ(media::getPixel(280, 159), 9);
    });
}

TEST(Frames, ThatWouldLeaveTheScreenStopTheProgram) {
    struct Case {
        const char* name;
        int x, y;
    };
    // Each corner is one pixel past the limit: 281 + 40 = 321 columns, 161 + 40 = 201 rows, or a
    // coordinate of -1.
    const std::vector<Case> cases = {{"right", 281, 0}, {"bottom", 0, 161}, {"left", -1, 0}, {"top", 0, -1}};
    for (const auto& c : cases) {
        const auto end = mediatest::run([&] {
            mediatest::freshGraphics();
            storeFrame(3, 40, 40);
            media::putFrame(3, c.x, c.y);
        });
        EXPECT_EQ(end.reason, "fatal: Illegal function call") << c.name;
        EXPECT_EQ(end.status, 1) << c.name;
    }
    // Real corners are rounded first: 280.5 gives 280, 281.5 gives 282.
    EXPECT_EQ(mediatest::run([] {
                  mediatest::freshGraphics();
                  storeFrame(3, 40, 40);
                  // Both examples send a half to the even neighbour, which is what separates the
                  // fitting corner from the failing one.
                  media::putFrame(3, 280.5f, 160.5f);
              }).reason,
              "returned");
    EXPECT_EQ(mediatest::run([] {
                  mediatest::freshGraphics();
                  storeFrame(3, 40, 40);
                  media::putFrame(3, 281.5f, 0.0f);
              }).reason,
              "fatal: Illegal function call");
}

TEST(Frames, NeverReadPastTheFrameStore) {
    // Frame 25 may claim 41 rows: its last row lies in frame 26. Frame 26
    // claiming 41 rows, or any frame claiming the whole screen near the end,
    // runs past the store and stops the program.
    EXPECT_EQ(mediatest::run([] {
                  mediatest::freshGraphics();
                  // 4 + 40 * 41 = 1644 bytes, more than one 1604-byte frame but within the 3208
                  // bytes from frame 25 to the end.
                  storeFrame(25, 40, 41);
                  media::putFrame(25, 0, 0);
              }).reason,
              "returned");
    struct Case {
        int k, w, h, x, y;
    };
    // Frame 26 of 41 rows needs 1644 of its 1604 bytes; frame 20 of the full screen needs 64004 of
    // 11228; the last claims header values far past anything stored.
    for (const auto& c : std::vector<Case>{{26, 40, 41, 0, 100}, {20, 320, 200, 0, 0}, {26, 8191, 65535, 0, 100}}) {
        bool untouched = false;
        const auto end = mediatest::run([&] {
            mediatest::freshGraphics();
            // Frame 26 is placed at row 100 so that any copying would show in the lower half
            // checked in the catch.
            storeFrame(c.k, c.w, c.h);
            // The report of the stop is printed at the top; the lower half
            // shows whether anything was copied.
            try {
                media::putFrame(c.k, c.x, c.y);
            } catch (...) {
                // The lower half, rows 100 to 199, must still be all 0 when the stop is raised.
                untouched = true;
                for (int y = 100; y < 200; ++y) {
                    for (int x = 0; x < 320; ++x) untouched = untouched && media::getPixel(x, y) == 0;
                }
                throw;
            }
        });
        EXPECT_EQ(end.reason, "fatal: Illegal function call") << "frame " << c.k << " of " << c.w << "x" << c.h;
        EXPECT_TRUE(untouched) << "frame " << c.k << ": nothing may be copied";
    }
}

TEST(Frames, OnlyFrames0To26Exist) {
    // -1 and 27 lie just outside 0..26 and stop both putFrame and frameStoreFrom.
    for (const int k : {-1, 27}) {
        EXPECT_EQ(mediatest::run([k] {
                      mediatest::freshGraphics();
                      media::putFrame(k, 0, 0);
                  }).reason,
                  "fatal: Illegal function call");
        EXPECT_EQ(mediatest::run([k] { media::frameStoreFrom(k); }).reason, "fatal: Illegal function call");
    }
    mediatest::run([] {
        // From frame 19, 27 - 19 = 8 frames remain; from frame 26, just one.
        EXPECT_EQ(media::frameStoreFrom(0).size(), 27u * 1604u);
        EXPECT_EQ(media::frameStoreFrom(19).size(), 8u * 1604u);
        EXPECT_EQ(media::frameStoreFrom(26).size(), 1604u);
    });
}

TEST(Palette, DefaultFollowsTheVgaTable) {
    const auto& palette = media::defaultPalette();
    // Components are compared as a tuple so that a failure names the entry.
    auto rgb = [&](int i) { return std::tuple{palette[i].red, palette[i].green, palette[i].blue}; };
    using T = std::tuple<int, int, int>;
    // Components range over 0..63.
    const std::vector<std::pair<int, T>> expected = {
        // base colours
        {0, {0, 0, 0}}, {1, {0, 0, 42}}, {6, {42, 21, 0}}, {7, {42, 42, 42}}, {8, {21, 21, 21}},
        {12, {63, 21, 21}}, {14, {63, 63, 21}}, {15, {63, 63, 63}},
        // grey ramp
        {16, {0, 0, 0}}, {17, {5, 5, 5}}, {23, {24, 24, 24}}, {30, {56, 56, 56}}, {31, {63, 63, 63}},
        // first block: blue, magenta, red, yellow, green, cyan and the step before blue
        {32, {0, 0, 63}}, {34, {31, 0, 63}}, {36, {63, 0, 63}}, {38, {63, 0, 31}}, {40, {63, 0, 0}},
        {44, {63, 63, 0}}, {48, {0, 63, 0}}, {52, {0, 63, 63}}, {55, {0, 16, 63}},
        // pale and dark blocks
        {56, {31, 31, 63}}, {80, {45, 45, 63}}, {104, {0, 0, 28}}, {116, {28, 28, 0}}, {176, {0, 0, 16}},
        {224, {11, 11, 16}}, {247, {11, 12, 16}},
        // the blacks at the end
        {248, {0, 0, 0}}, {255, {0, 0, 0}},
    };
    for (const auto& [index, colour] : expected) {
        EXPECT_EQ(rgb(index), (T{std::get<0>(colour), std::get<1>(colour), std::get<2>(colour)})) << "entry " << index;
    }
}

TEST(Palette, EntriesChangeWithinTheirRangeAndResetBringsBackTheDefault) {
    mediatest::run([] {
        mediatest::freshGraphics();
        // 4144896 is 63 * 256 + 63 * 65536: red is the low byte, green the middle byte and blue
        // the top byte.
        media::setPaletteEntry(12, 4144896);  // green 63, blue 63
        auto shot = mediatest::snapshot();
        EXPECT_EQ(shot->palette[12].red, 0);
        EXPECT_EQ(shot->palette[12].green, 63);
        EXPECT_EQ(shot->palette[12].blue, 63);
        // -1 leaves the entry as it was, so green is still 63.
        media::setPaletteEntry(12, -1);
        EXPECT_EQ(mediatest::snapshot()->palette[12].green, 63);
        media::setPaletteEntry(255, 63);
        EXPECT_EQ(mediatest::snapshot()->palette[255].red, 63);
        // Reset brings entry 12 back to (63, 21, 21) and 255 back to black.
        media::resetPalette();
        shot = mediatest::snapshot();
        EXPECT_EQ(shot->palette[12].red, 63);
        EXPECT_EQ(shot->palette[12].green, 21);
        EXPECT_EQ(shot->palette[12].blue, 21);
        EXPECT_EQ(shot->palette[255].red, 0);
    });
}

TEST(Palette, ValuesOutsideTheThreeFieldsStopTheProgram) {
    // 64 exceeds red's 63; 0x4000 and 0x400000 put 64 into green and blue; -2 is negative but not
    // -1; 0x3F3F3F + 1 carries red to 64; 256 and -1 are outside the entries 0..255.
    const std::vector<std::pair<int, std::int32_t>> cases = {
        {12, 64}, {12, 0x4000}, {12, 0x400000}, {12, -2}, {12, 0x3F3F3F + 1}, {256, 0}, {-1, 0},
    };
    for (const auto& [entry, value] : cases) {
        // entry and value are copied into the lambda as init-captures.
        const auto end = mediatest::run([&, entry = entry, value = value] {
            mediatest::freshGraphics();
            media::setPaletteEntry(entry, value);
        });
        EXPECT_EQ(end.reason, "fatal: Illegal function call") << entry << ", " << value;
    }
}

}  // namespace
