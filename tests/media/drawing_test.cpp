// Lines, clipping, boxes, pixels, real coordinates and the last point.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "media/media.h"
#include "media/screen/canvas.h"
#include "media/screen/raster.h"
#include "test_program.h"

namespace {

using mediatest::Point;
using Points = std::vector<Point>;

// Sorts a copy so pixel lists compare as sets, whatever order they were collected in.
Points sorted(Points points) {
    std::sort(points.begin(), points.end());
    return points;
}

// Every point of the inclusive box, sorted; rectangle(0, 1, 10, 1) is the 11 pixels of row 1.
Points rectangle(int x1, int y1, int x2, int y2) {
    Points points;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) points.emplace_back(x, y);
    }
    return sorted(points);
}

// Pixels of one colour on the Screen.
Points pixelsOf(int colour) {
    // Pixel (x, y) sits at y * ScreenWidth + x in the snapshot; the result lists points in
    // row-major order.
    const auto shot = mediatest::snapshot();
    Points points;
    for (int y = 0; y < media::ScreenHeight; ++y) {
        for (int x = 0; x < media::ScreenWidth; ++x) {
            if (shot->pixels[static_cast<std::size_t>(y * media::ScreenWidth + x)] == colour) points.emplace_back(x, y);
        }
    }
    return points;
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    Points expected;
};

// Each case draws in colour 11 after freshGraphics and compares the lit pixels as sets. In
// "shallow" the step to y = 1 comes already at x = 1, not halfway: (4 * 1 * 1 + 3 * 4) / 16 = 1 by
// the rule of the next test.
TEST(Lines, SetExactlyTheBiasedPixels) {
    const std::vector<LineCase> cases = {
        {"shallow", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"shallow drawn backwards", 4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"steep and rising", 0, 4, 1, 0, {{0, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
        {"one point", 5, 5, 5, 5, {{5, 5}}},
        {"vertical upwards", 7, 9, 7, 5, {{7, 5}, {7, 6}, {7, 7}, {7, 8}, {7, 9}}},
        {"45 degrees", 2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"45 degrees falling", 5, 2, 2, 5, {{2, 5}, {3, 4}, {4, 3}, {5, 2}}},
        // Clipped at x = 0: y = 10 * 1 / 20 = 0.5, rounded away from zero.
        {"clip rounds halves away from zero", -10, 0, 10, 1, rectangle(0, 1, 10, 1)},
        {"row longer than the screen", -10, 50, 400, 50, rectangle(0, 50, 319, 50)},
        {"wholly left of the screen", -10, -10, -1, 300, {}},
        {"wholly below the screen", 0, 200, 319, 250, {}},
    };
    for (const auto& c : cases) {
        Points drawn;
        // drawn is captured by reference and filled inside run, then compared once run has
        // returned.
        mediatest::run([&] {
            mediatest::freshGraphics();
            media::drawLine(c.x1, c.y1, c.x2, c.y2, 11);
            drawn = mediatest::litPixels();
        });
        EXPECT_EQ(sorted(drawn), sorted(c.expected)) << c.name;
    }
}

// Pixel k of a line lies k steps along the major axis and
// floor(k * minor / major + 3/4) steps along the minor axis.
TEST(Lines, MatchTheClosedFormForEveryDirection) {
    // Covers every direction and length up to 12 from (20, 20), zero included, on a standalone
    // Canvas, so every pixel falls inside the 40 by 40 area scanned below.
    for (int dx = -12; dx <= 12; ++dx) {
        for (int dy = -12; dy <= 12; ++dy) {
            media::Canvas canvas;
            const media::Segment line{20, 20, 20 + dx, 20 + dy};
            media::rasterise(canvas, line, 1);

            // The closed form, from the end with the smaller x.
            const bool swap = line.x1 > line.x2;
            const int ax = swap ? line.x2 : line.x1, ay = swap ? line.y2 : line.y1;
            const int bx = swap ? line.x1 : line.x2, by = swap ? line.y1 : line.y2;
            const int major = std::max(bx - ax, std::abs(by - ay)), minor = std::min(bx - ax, std::abs(by - ay));
            const int sy = by < ay ? -1 : 1;
            std::set<Point> expected;
            for (int k = 0; k <= major; ++k) {
                // Integer form of floor(k * minor / major + 3/4) for the non-negative values here;
                // with major 5 and minor 2, k = 0..5 gives 0, 1, 1, 1, 2, 2. A zero-length line
                // has major 0 and gets its single point.
                const int m = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
                // Ties with |dx| equal to |dy| take the steep branch, where the formula gives m =
                // k, the plain diagonal.
                if (bx - ax > std::abs(by - ay)) expected.emplace(ax + k, ay + sy * m);
                else expected.emplace(ax + m, ay + sy * k);
            }
            std::set<Point> drawn;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 40; ++x) {
                    if (canvas.at(x, y) != 0) drawn.emplace(x, y);
                }
            }
            EXPECT_EQ(drawn, expected) << "(20, 20) to (" << 20 + dx << ", " << 20 + dy << ")";
        }
    }
}

// Endpoints at the limits of the 16-bit range must clip to points on the screen; each of these
// lines crosses the screen, so clipSegment has to give a value for all of them.
TEST(Lines, ClippedEndsStayOnTheScreen) {
    const std::vector<media::Segment> lines = {
        {-32768, -32768, 32767, 32767}, {-500, 300, 900, -300}, {160, -1, 160, 200}, {319, 199, 32767, -32768},
    };
    for (const auto& line : lines) {
        const auto clipped = media::clipSegment(line);
        ASSERT_TRUE(clipped.has_value());
        for (const auto& [x, y] : {Point{clipped->x1, clipped->y1}, Point{clipped->x2, clipped->y2}}) {
            EXPECT_TRUE(media::Canvas::onScreen(x, y)) << x << ", " << y;
        }
    }
}

struct BoxCase {
    const char* name;
    int x1, y1, x2, y2;
    Points expected;
};

// fillBox accepts its corners in either order, clamps them to 0..319 and 0..199, and draws nothing
// when the box lies wholly off the screen.
TEST(Boxes, AreClampedOrDropped) {
    const std::vector<BoxCase> cases = {
        {"left of the screen", -5, 189, -1, 198, {}},
        {"reaching in from the left", -4, 189, 2, 198, rectangle(0, 189, 2, 198)},
        {"corners in the other order", 2, 198, -4, 189, rectangle(0, 189, 2, 198)},
        {"bottom band", 0, 150, 319, 199, rectangle(0, 150, 319, 199)},
        {"larger than the screen", -100, -100, 1000, 1000, rectangle(0, 0, 319, 199)},
        {"below the screen", 10, 200, 20, 210, {}},
        {"one pixel", 7, 8, 7, 8, {{7, 8}}},
    };
    for (const auto& c : cases) {
        Points drawn;
        mediatest::run([&] {
            mediatest::freshGraphics();
            media::fillBox(c.x1, c.y1, c.x2, c.y2, 4);
            drawn = mediatest::litPixels();
        });
        EXPECT_EQ(sorted(drawn), c.expected) << c.name;
    }
}

// Halves go to the even neighbour, then the value wraps into the signed 16-bit range: 32768
// becomes -32768, 65537 becomes 1, and -32769 becomes 32767.
TEST(Coordinates, RealsRoundHalvesToEvenAndKeepTheLow16Bits) {
    const std::vector<std::pair<float, int>> cases = {
        {36.5f, 36},  {37.5f, 38},         {-0.5f, 0},    {-1.5f, -2},     {-0.4f, 0},
        {318.6f, 319}, {198.5f, 198},      {32768.0f, -32768}, {65537.0f, 1}, {-32769.0f, 32767},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(media::roundCoordinate(value), expected) << value;
}

// Each real is rounded as above before the screen check, so 198.5 lands on 198 and -0.4 on 0,
// while 320 falls off the right edge.
TEST(Pixels, RealPointsAreRoundedAndOffScreenOnesIgnored) {
    const std::vector<std::pair<std::pair<float, float>, Points>> cases = {
        {{318.6f, 198.5f}, {{319, 198}}},
        {{-0.4f, 10.0f}, {{0, 10}}},
        {{320.0f, 10.0f}, {}},
        {{36.5f, 37.5f}, {{36, 38}}},
    };
    for (const auto& [point, expected] : cases) {
        Points drawn;
        // Structured bindings cannot be captured by a C++17 lambda, so point is bound to p in an
        // init-capture; the same holds for op below.
        mediatest::run([&, &p = point] {
            mediatest::freshGraphics();
            media::setPixel(p.first, p.second, 9);
            drawn = mediatest::litPixels();
        });
        EXPECT_EQ(drawn, expected) << point.first << ", " << point.second;
    }
}

// getPixel gives the colour index on the screen and -1 one step past any edge.
TEST(Pixels, GetPixelReadsTheScreenAndGivesMinusOneOffIt) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::setPixel(0, 0, 9);
        media::setPixel(319, 199, 200);
        EXPECT_EQ(media::getPixel(0, 0), 9);
        EXPECT_EQ(media::getPixel(319, 199), 200);
        EXPECT_EQ(media::getPixel(1, 0), 0);
        for (const auto& [x, y] : {Point{320, 0}, Point{0, -1}, Point{-1, 5}, Point{5, 200}}) {
            EXPECT_EQ(media::getPixel(x, y), -1) << x << ", " << y;
        }
    });
}

struct LastPointCase {
    const char* name;
    std::function<void()> operation;
    Point lastPoint;
};

// After each operation, lineTo from the last point must draw the same
// pixels as a line from the expected point.
TEST(LastPoint, IsLeftWhereEachOperationSays) {
    const Point probe{100, 120};
    const std::vector<LastPointCase> cases = {
        {"after switching to graphics", [] {}, {160, 100}},
        {"after clearScreen", [] { media::setPixel(3, 3, 5); media::clearScreen(); }, {160, 100}},
        {"drawLine: the unclipped end", [] { media::drawLine(0, 0, 400, 50, 5); }, {400, 50}},
        {"lineTo: its end", [] { media::drawLine(0, 0, 10, 10, 5); media::lineTo(30, 5, 5); }, {30, 5}},
        {"fillBox: the second corner", [] { media::fillBox(50, 60, -20, 10, 5); }, {-20, 10}},
        {"setPixel off the screen", [] { media::setPixel(320, 10, 5); }, {320, 10}},
        {"setPixel with reals", [] { media::setPixel(40.5f, 41.5f, 5); }, {40, 42}},
        {"putFrame: its corner", [] { media::putFrame(0, 12.5f, 30.0f); }, {12, 30}},
        {"floodFill off the screen", [] { media::floodFill(-5, 300, 14, 7); }, {-5, 300}},
        {"getPixel keeps it", [] { media::drawLine(1, 1, 8, 9, 5); media::getPixel(200, 150); }, {8, 9}},
        {"the palette keeps it", [] { media::drawLine(1, 1, 8, 9, 5); media::setPaletteEntry(3, 63); media::resetPalette(); }, {8, 9}},
        {"text keeps it", [] { media::drawLine(1, 1, 8, 9, 5); media::locate(5, 5); media::printText("x"); }, {8, 9}},
    };
    // Colour 201 is used by no operation, so pixelsOf(201) finds only the probe line, and the line
    // from the stated point must light the same pixels. The cases show the last point kept as
    // given, not clipped: drawLine leaves (400, 50), and reals are rounded first, 41.5 to 42.
    for (const auto& c : cases) {
        Points probed, expected;
        mediatest::run([&] {
            mediatest::freshGraphics();
            c.operation();
            media::lineTo(probe.first, probe.second, 201);
            probed = pixelsOf(201);
            // The screen is cleared so the reference line's pixels are counted alone.
            media::clearScreen();
            media::drawLine(c.lastPoint.first, c.lastPoint.second, probe.first, probe.second, 201);
            expected = pixelsOf(201);
        });
        EXPECT_EQ(probed, expected) << c.name;
        // Guards against both lists being empty, which would let the comparison above pass
        // trivially.
        EXPECT_FALSE(expected.empty()) << c.name;
    }
}

// Calling setGraphicsMode again in graphics mode keeps pixels and palette; lineTo(160, 101) with
// no colour argument then tests the reset below, since both ends lit in 15 show it used colour 15
// and started at (160, 100).
TEST(GraphicsMode, AgainKeepsThePictureAndThePalette) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::setPixel(10, 10, 12);
        media::setPaletteEntry(12, 63);
        media::setColour(3);
        media::setGraphicsMode();
        EXPECT_EQ(media::getPixel(10, 10), 12);
        EXPECT_EQ(mediatest::snapshot()->palette[12].red, 63);
        EXPECT_EQ(mediatest::snapshot()->palette[12].green, 0);
        // The drawing state is reset: colour 15, last point in the middle.
        media::lineTo(160, 101);
        EXPECT_EQ(media::getPixel(160, 100), 15);
        EXPECT_EQ(media::getPixel(160, 101), 15);
    });
}

// Passing through the text screen clears the picture and brings entry 12 back to a green of 21,
// not the 0 that setPaletteEntry left.
TEST(GraphicsMode, AfterTheTextScreenStartsBlackWithDefaultColours) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::fillBox(0, 0, 319, 199, 6);
        media::setPaletteEntry(12, 63);
        media::setTextMode();
        media::setGraphicsMode();
        EXPECT_TRUE(mediatest::litPixels().empty());
        EXPECT_EQ(mediatest::snapshot()->palette[12].green, 21);
    });
}

// In text mode each graphics operation must end the program with status 1 and this message; run
// reports how the program ended, so no check follows op.
TEST(TextScreen, RefusesEveryDrawingOperation) {
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"drawLine", [] { media::drawLine(0, 0, 5, 5); }},
        {"lineTo", [] { media::lineTo(5, 5); }},
        {"fillBox", [] { media::fillBox(0, 0, 5, 5, 0); }},
        {"setPixel", [] { media::setPixel(1, 1, 9); }},
        {"setPixel with reals", [] { media::setPixel(1.0f, 1.0f, 9); }},
        {"getPixel", [] { media::getPixel(1, 1); }},
        {"putFrame", [] { media::putFrame(0, 0, 0); }},
        {"floodFill", [] { media::floodFill(1, 1, 14, 7); }},
        {"setPaletteEntry", [] { media::setPaletteEntry(12, 63); }},
        {"resetPalette", [] { media::resetPalette(); }},
    };
    for (const auto& [name, operation] : operations) {
        const auto end = mediatest::run([&, &op = operation] {
            mediatest::freshGraphics();
            media::setTextMode();
            op();
        });
        EXPECT_EQ(end.status, 1) << name;
        EXPECT_EQ(end.reason, "fatal: Illegal function call") << name;
    }
}

}  // namespace
