// The region fill: closed and open outlines, diagonal gaps, runs already in
// the paint colour, and the queue's limit.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "media/media.h"
#include "media/screen/canvas.h"
#include "media/screen/flood_fill.h"
#include "test_program.h"

namespace {

// Every fill stops at Border, the colour the outlines are drawn in, and paints with Paint; neither
// occurs among the background colours used below.
constexpr int Paint = 14, Border = 7;

// A box outline of colour 7 around (50, 50)..(100, 80), one star inside and
// one outside.
void drawBoxOutline() {
    // Each lineTo carries on from the end of the previous line, so the four calls close the
    // rectangle back at its first corner.
    media::drawLine(50, 50, 100, 50, Border);
    media::lineTo(100, 80, Border);
    media::lineTo(50, 80, Border);
    media::lineTo(50, 50, Border);
    // The colour 9 star inside must be painted over by the fill, while the colour 1 star at (20,
    // 20) must survive, since it lies outside the outline.
    media::setPixel(70, 60, 9);
    media::setPixel(20, 20, 1);
}

TEST(FloodFill, FillsTheInsideOfAClosedOutlineOnly) {
    mediatest::run([] {
        mediatest::freshGraphics();
        drawBoxOutline();
        media::floodFill(75, 65, Paint, Border);
        auto first = mediatest::snapshot();
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // Strict bounds: rows 50 and 80 and columns 50 and 100 belong to the outline, not
                // the inside.
                const bool inside = x > 50 && x < 100 && y > 50 && y < 80;
                const bool outline = (x >= 50 && x <= 100 && (y == 50 || y == 80)) || (y >= 50 && y <= 80 && (x == 50 || x == 100));
                // Inside pixels, including the former star at (70, 60), expect Paint; outline
                // pixels keep Border, the outside star keeps 1, and all else stays 0.
                const int expected = inside ? Paint : outline ? Border : (x == 20 && y == 20) ? 1 : 0;
                wrong += media::getPixel(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Again, or seeded on the outline: nothing changes.
        media::floodFill(75, 65, Paint, Border);
        // The repeated fill finds only Paint inside, and the seed at (50, 60) lies on the outline
        // itself, so neither call may change a pixel.
        media::floodFill(50, 60, 12, Border);
        auto again = mediatest::snapshot();
        EXPECT_EQ(first->pixels, again->pixels);
    });
}

TEST(FloodFill, LeaksThroughAGapButNotThroughADiagonalStep) {
    struct Case {
        const char* name;
        void (*outline)();
        bool leaks;
    };
    const std::vector<Case> cases = {
        {"box with a one-pixel gap",
         [] {
             drawBoxOutline();
             // Clearing (100, 65) on the right wall opens a one-pixel gap, so a fill seeded inside
             // escapes to the whole screen.
             media::setPixel(100, 65, 0);
         },
         true},
        // A diamond of 45-degree lines: its pixels touch only at corners.
        {"diamond",
         [] {
             // The fill spreads only left, right, up and down, so pixels touching at corners still
             // form a wall it cannot cross.
             media::drawLine(160, 40, 200, 80, Border);
             media::lineTo(160, 120, Border);
             media::lineTo(120, 80, Border);
             media::lineTo(160, 40, Border);
         },
         false},
    };
    for (const auto& c : cases) {
        mediatest::run([&] {
            mediatest::freshGraphics();
            c.outline();
            // The seed is (75, 65) inside the box or (160, 80), the diamond's centre.
            const int seedX = c.leaks ? 75 : 160, seedY = c.leaks ? 65 : 80;
            media::floodFill(seedX, seedY, Paint, Border);
            EXPECT_EQ(media::getPixel(seedX, seedY), Paint) << c.name;
            // The screen's opposite corners are painted only when the fill got out.
            EXPECT_EQ(media::getPixel(0, 0) == Paint, c.leaks) << c.name;
            EXPECT_EQ(media::getPixel(319, 199) == Paint, c.leaks) << c.name;
        });
    }
}

// Two chambers joined by a corridor one pixel wide (x 30, walls at 29 and
// 31); the corridor's row 50 is already in the paint colour.
void drawChambersWithPaintedCorridor() {
    media::drawLine(10, 10, 60, 10, Border);  // upper chamber 10..60 x 10..40
    media::lineTo(60, 40, Border);
    media::lineTo(31, 40, Border);
    media::drawLine(10, 10, 10, 40, Border);
    media::lineTo(29, 40, Border);
    media::drawLine(29, 40, 29, 60, Border);
    media::drawLine(31, 40, 31, 60, Border);
    media::drawLine(10, 60, 29, 60, Border);  // lower chamber 10..60 x 60..90
    media::drawLine(31, 60, 60, 60, Border);
    media::lineTo(60, 90, Border);
    media::lineTo(10, 90, Border);
    media::lineTo(10, 60, Border);
    media::setPixel(30, 50, Paint);  // the corridor row at y 50, wholly paint colour
}

TEST(FloodFill, DoesNotCarryOnFromARunThatWasAlreadyPainted) {
    mediatest::run([] {
        mediatest::freshGraphics();
        drawChambersWithPaintedCorridor();
        // Seeded in the upper chamber, the fill runs down the corridor to row 49, meets row 50
        // already in Paint and must stop there, leaving row 51 and the lower chamber at 0.
        media::floodFill(40, 20, Paint, Border);
        EXPECT_EQ(media::getPixel(40, 20), Paint);
        EXPECT_EQ(media::getPixel(30, 49), Paint);
        EXPECT_EQ(media::getPixel(30, 51), 0) << "the fill went on through the painted run";
        EXPECT_EQ(media::getPixel(40, 80), 0);
        EXPECT_EQ(media::getPixel(0, 0), 0);
    });
    mediatest::run([] {
        mediatest::freshGraphics();
        drawChambersWithPaintedCorridor();
        // Seeded on that run, it spreads both ways.
        media::floodFill(30, 50, Paint, Border);
        // Seeded on the painted run itself, the fill must carry on both up into the upper chamber
        // and down into the lower one.
        EXPECT_EQ(media::getPixel(40, 20), Paint);
        EXPECT_EQ(media::getPixel(40, 80), Paint);
        EXPECT_EQ(media::getPixel(0, 0), 0);
    });
}

// Pixels 4-connected to the seed through non-border pixels.
std::vector<bool> reachable(const media::Canvas& canvas, int x, int y, int border) {
    // A reference breadth-first walk: the seed is marked even if it is a border pixel, and the
    // result holds 320 * 200 flags in row-major order.
    std::vector<bool> seen(320 * 200);
    std::deque<std::pair<int, int>> open{{x, y}};
    seen[static_cast<std::size_t>(y * 320 + x)] = true;
    while (!open.empty()) {
        const auto [px, py] = open.front();
        open.pop_front();
        for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
            // The on-screen test comes first, so canvas.at is never asked for a pixel outside
            // 0..319 by 0..199.
            if (!media::Canvas::onScreen(nx, ny) || canvas.at(nx, ny) == border) continue;
            const auto i = static_cast<std::size_t>(ny * 320 + nx);
            // Marking a pixel when it is queued keeps each pixel in the queue at most once.
            if (seen[i]) continue;
            seen[i] = true;
            open.emplace_back(nx, ny);
        }
    }
    return seen;
}

TEST(FloodFill, ReachesExactlyTheConnectedRegionOnScatteredBorders) {
    // The fixed seed makes the 30 patterns the same on every run.
    std::mt19937 random(12345);
    for (int pattern = 0; pattern < 30; ++pattern) {
        media::Canvas canvas;
        // Border chance runs from 0.20 for pattern 0 to 0.49 for pattern 29.
        std::bernoulli_distribution isBorder(0.2 + 0.01 * pattern);  // from open fields to mazes
        // Noise colours 0..6 never equal Border (7) or Paint (14), so every painted pixel is told
        // apart from one left alone.
        std::uniform_int_distribution<int> noise(0, 6);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                canvas.put(x, y, isBorder(random) ? Border : static_cast<std::uint8_t>(noise(random)));
            }
        }
        const int seedX = 160, seedY = 100;
        // The seed is forced to 0 so that it is never a border pixel.
        canvas.put(seedX, seedY, 0);
        const auto expected = reachable(canvas, seedX, seedY, Border);
        const media::Canvas before = canvas;
        const auto result = media::fillRegion(canvas, seedX, seedY, Paint, Border);
        // Under the default limit these patterns must never overflow the queue.
        ASSERT_FALSE(result.overflow);
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // Reachable pixels must be Paint; all others must keep their colour from the copy
                // taken before the fill.
                const int want = expected[static_cast<std::size_t>(y * 320 + x)] ? Paint : before.at(x, y);
                wrong += canvas.at(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << "pattern " << pattern;
    }
}

TEST(FloodFill, AFullQueueStopsTheFill) {
    media::Canvas canvas;
    // A comb of vertical walls: each tooth gap is a run of its own.
    for (int x = 1; x < 320; x += 2) {
        // Walls stand at every odd column from row 1 down, so row 0 is one run joining 160
        // separate teeth below it.
        for (int y = 1; y < 200; ++y) canvas.put(x, y, Border);
    }
    media::Canvas copy = canvas;
    // The sixth argument caps the queue at 4, too few for the teeth; the fill works on a copy so
    // the canvas is untouched for the second fill.
    EXPECT_TRUE(media::fillRegion(copy, 0, 0, Paint, Border, 4).overflow);
    const auto result = media::fillRegion(canvas, 0, 0, Paint, Border);
    EXPECT_FALSE(result.overflow);
    // (318, 199) is the bottom of the last tooth, so painting it shows the whole comb was reached.
    EXPECT_EQ(canvas.at(318, 199), Paint);
}

TEST(FloodFill, SeedsOffTheScreenOrOnTheBorderPaintNothing) {
    // Seeds just off the left, right and bottom edges, and one on the border pixel at (3, 3).
    for (const auto& [x, y] : {std::pair{-1, 5}, std::pair{320, 5}, std::pair{5, 200}, std::pair{3, 3}}) {
        media::Canvas canvas;
        canvas.put(3, 3, Border);
        const media::Canvas before = canvas;
        media::fillRegion(canvas, x, y, Paint, Border);
        EXPECT_EQ(canvas.pixels, before.pixels) << x << ", " << y;
    }
}

}  // namespace
