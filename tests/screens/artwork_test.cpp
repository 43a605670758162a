// The vector pictures: every fill stays inside its own letter, the counters
// stay open, the sky is never painted, and the starburst sits behind the logo.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/game.h"
#include "media/media.h"
#include "media/platform.h"
#include "screens/artwork.h"
#include "screens/screens.h"
#include "tests/screens/fill_regions.h"
#include "tests/screens/scenario.h"

namespace screens_test {
namespace {

using screens::Point;
using screens::Polyline;

// The inclusive bounding box of an outline's points. It starts from the first point, so the
// outline must not be empty.
Box boxOf(Polyline outline) {
    Box box{outline[0].x, outline[0].y, outline[0].x, outline[0].y};
    for (Point p : outline) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

// The program must end through drawn(), so the outcome's display holds the finished picture.
Outcome draw(void (*program)()) {
    Scenario scenario;
    scenario.program = program;
    Outcome outcome = runScenario(scenario);
    EXPECT_EQ(outcome.reason, "drawn");
    return outcome;
}

// Ends the scenario with the reason "drawn", which draw() expects.
[[noreturn]] void drawn() { media::endProgram(0, "drawn"); }

// ---- Title logo -----------------------------------------------------------------

TEST(TitleLogo, EveryFillStaysInsideItsLetterAndTheCountersStayOpen) {
    // The outlines alone, in the outline colour on black, which is the first picture checkFills
    // needs.
    const Outcome outlines = draw([] {
        media::setGraphicsMode();
        media::setColour(screens::LogoOutlineColour);
        for (const screens::LogoShape& shape : screens::titleLogo()) screens::drawPolyline(shape.outline);
        drawn();
    });
    const Outcome logo = draw([] {
        media::setGraphicsMode();
        screens::drawTitleLogo();
        drawn();
    });
    std::vector<SeededRegion> seeds;
    for (const screens::LogoShape& shape : screens::titleLogo()) {
        // Counters get no seed, so any fill colour inside them counts as stray paint and is
        // reported.
        if (!shape.counter) seeds.push_back({shape.seed.x, shape.seed.y, boxOf(shape.outline)});
    }
    EXPECT_EQ(checkFills(*outlines.display, *logo.display, screens::LogoOutlineColour, screens::LogoFillColour, seeds),
              "");
}

TEST(TitleLogo, KeepsTheLayoutOfTheTitle) {
    const auto logo = screens::titleLogo();
    // Whether any shape's outline holds exactly this point.
    auto has = [&](Point p) {
        return std::any_of(logo.begin(), logo.end(), [p](const screens::LogoShape& s) {
            return std::any_of(s.outline.begin(), s.outline.end(), [p](Point q) { return q.x == p.x && q.y == p.y; });
        });
    };
    // The spike of the first word, the underline with its arrowhead, the star.
    for (Point p : {Point{240, 0}, Point{230, 170}, Point{30, 180}, Point{35, 170}, Point{10, 185},
                    Point{40, 199}, Point{30, 190}, Point{235, 185}, Point{265, 45}, Point{280, 65}}) {
        EXPECT_TRUE(has(p)) << p.x << ", " << p.y;
    }
    for (const screens::LogoShape& shape : logo) {
        // A closed outline repeats its first point at the end, so even a triangle needs 4 points.
        ASSERT_GE(shape.outline.size(), 4u) << shape.name;
        const Point first = shape.outline.front(), last = shape.outline.back();
        EXPECT_TRUE(first.x == last.x && first.y == last.y) << shape.name << " is not closed";
    }
}

TEST(TitleLogo, PaintsOverTheRaysAndStarsInsideLettersAndLeavesTheOthers) {
    // The same sky is drawn without the logo and then with it; the pixel-by-pixel comparison
    // relies on both runs drawing identical rays and stars.
    const Outcome sky = draw([] {
        media::setGraphicsMode();
        game::scatterStars(160);
        screens::drawStarburst();
        drawn();
    });
    const Outcome title = draw([] {
        media::setGraphicsMode();
        game::scatterStars(160);
        screens::drawStarburst();
        screens::drawTitleLogo();
        drawn();
    });
    // Every vertex has its ray, and all rays meet in the middle, which the
    // join stroke then covers.
    for (const screens::LogoShape& shape : screens::titleLogo()) {
        for (Point p : shape.outline) EXPECT_EQ(sky.pixel(p.x, p.y), screens::StarburstColour) << p.x << ", " << p.y;
    }
    EXPECT_EQ(sky.pixel(160, 100), screens::StarburstColour);
    EXPECT_EQ(title.pixel(160, 100), screens::LogoFillColour);

    // What the logo did not paint is still the sky: rays and stars between
    // the letters stay, and only fill and outline colours appear anywhere else.
    int raysLeft = 0, starsLeft = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int now = title.pixel(x, y), before = sky.pixel(x, y);
            // Fill and outline colours belong to the logo; every other pixel must match the sky.
            if (now == screens::LogoFillColour || now == screens::LogoOutlineColour) continue;
            EXPECT_EQ(now, before) << x << ", " << y;
            raysLeft += now == screens::StarburstColour;
            // Pixels of colours 1 and 9 are the ones this test counts as stars.
            starsLeft += now == 1 || now == 9;
        }
    }
    // These thresholds show the logo left much of the sky standing between its letters.
    EXPECT_GT(raysLeft, 1000);
    EXPECT_GT(starsLeft, 100);
}

// ---- GAME OVER lettering ----------------------------------------------------------

TEST(GameOverLettering, EverySeedFillsOnlyItsOwnLetter) {
    const Outcome outlines = draw([] {
        media::setGraphicsMode();
        media::setColour(screens::GameOverOutlineColour);
        for (Polyline outline : screens::gameOverOutlines()) screens::drawPolyline(outline);
        drawn();
    });
    const Outcome lettering = draw([] {
        media::setGraphicsMode();
        media::setColour(screens::GameOverOutlineColour);
        screens::drawGameOverLettering();
        drawn();
    });
    // G, A, M, E, O, V, E, R: the outer outline each seed belongs to.
    const int outlineOfSeed[] = {0, 1, 3, 4, 5, 7, 8, 9};
    std::vector<SeededRegion> seeds;
    const auto points = screens::gameOverSeeds();
    ASSERT_EQ(points.size(), 8u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        seeds.push_back({points[i].x, points[i].y, boxOf(screens::gameOverOutlines()[static_cast<std::size_t>(outlineOfSeed[i])])});
    }
    EXPECT_EQ(checkFills(*outlines.display, *lettering.display, screens::GameOverOutlineColour,
                         screens::GameOverFillColour, seeds),
              "");
}

// ---- LEVEL lettering and digits ------------------------------------------------------

Box letterBox(Point seed) {
    // Fixed inclusive boxes for the letters and digits. The first box that holds the seed wins, so
    // a seed at x = 140 goes to the third box, not the fourth.
    constexpr Box Letters[] = {{20, 60, 55, 140},  {60, 60, 95, 140},  {100, 60, 140, 140},
                               {140, 60, 175, 140}, {180, 60, 215, 140}, {260, 60, 300, 140}};
    for (const Box& box : Letters) {
        if (box.contains(seed.x, seed.y)) return box;
    }
    // An empty box (right below left), so a seed outside every box has every pixel of its region
    // counted as outside.
    return {0, 0, -1, -1};
}

TEST(LevelLettering, EverySeedFillsOnlyItsOwnSegment) {
    const Outcome outlines = draw([] {
        media::setGraphicsMode();
        media::setColour(screens::LevelOutlineColour);
        for (Polyline line : screens::levelLetteringLines()) screens::drawPolyline(line);
        drawn();
    });
    const Outcome lettering = draw([] {
        media::setGraphicsMode();
        media::setColour(screens::LevelOutlineColour);
        screens::drawLevelLettering();
        drawn();
    });
    std::vector<SeededRegion> seeds;
    for (Point seed : screens::levelLetteringSeeds()) seeds.push_back({seed.x, seed.y, letterBox(seed)});
    EXPECT_EQ(seeds.size(), 21u);
    EXPECT_EQ(checkFills(*outlines.display, *lettering.display, screens::LevelOutlineColour,
                         screens::LevelFillColour, seeds),
              "");
}

// A global, because draw takes a plain function pointer and a lambda without captures cannot hold
// the loop variable.
int digitLevel = 0;

TEST(LevelDigits, EverySeedFillsOnlyItsOwnSegment) {
    for (digitLevel = 1; digitLevel <= 6; ++digitLevel) {
        SCOPED_TRACE(digitLevel);
        const Outcome outlines = draw([] {
            media::setGraphicsMode();
            media::setColour(screens::LevelOutlineColour);
            // Only Line steps are drawn here; the first point of each Fill step is used as its
            // seed below.
            for (const screens::DigitStep& step : screens::levelDigit(digitLevel)) {
                if (step.kind == screens::DigitStep::Kind::Line) screens::drawPolyline(step.points);
            }
            drawn();
        });
        const Outcome digit = draw([] {
            media::setGraphicsMode();
            media::setColour(screens::LevelOutlineColour);
            screens::drawLevelDigit(digitLevel);
            drawn();
        });
        std::vector<SeededRegion> seeds;
        for (const screens::DigitStep& step : screens::levelDigit(digitLevel)) {
            if (step.kind == screens::DigitStep::Kind::Fill) {
                seeds.push_back({step.points[0].x, step.points[0].y, letterBox(step.points[0])});
            }
        }
        EXPECT_EQ(checkFills(*outlines.display, *digit.display, screens::LevelOutlineColour,
                             screens::LevelFillColour, seeds),
                  "");
    }
}

TEST(LevelDigits, OnlyTheLevelsOneToSixHaveADigit) {
    // Runs from -1 to 7 to include levels on both sides of 1..6; any non-zero pixel counts as
    // drawn.
    for (digitLevel = -1; digitLevel <= 7; ++digitLevel) {
        SCOPED_TRACE(digitLevel);
        const Outcome digit = draw([] {
            media::setGraphicsMode();
            media::setColour(screens::LevelOutlineColour);
            screens::drawLevelDigit(digitLevel);
            drawn();
        });
        const bool drawsSomething =
            std::any_of(digit.display->pixels.begin(), digit.display->pixels.end(), [](std::uint8_t c) { return c != 0; });
        EXPECT_EQ(drawsSomething, digitLevel >= 1 && digitLevel <= 6);
    }
}

}  // namespace
}  // namespace screens_test
