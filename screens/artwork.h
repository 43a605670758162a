// The drawing data of the vector pictures: the title logo, the GAME OVER
// lettering and the level announcement's lettering. The drawing operations
// themselves are declared in screens.h (logo, starburst, game-over lettering)
// and below (announcement lettering).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "screens/polyline.h"

namespace screens {

// ---- Title logo ---------------------------------------------------------

constexpr int LogoOutlineColour = 7;
constexpr int LogoFillColour = 14;
constexpr int StarburstColour = 12;
constexpr Point StarburstCentre{160, 100};

// One closed outline of the logo. A counter (the hole of a letter) has no
// seed and stays unfilled; every other outline is filled from its seed.
struct LogoShape {
    std::string_view name;
    Polyline outline;
    bool counter;
    Point seed;
};

std::span<const LogoShape> titleLogo();

// The distinct vertices of all logo outlines in the order first met: one
// starburst ray each.
std::vector<Point> logoVertices();

// ---- GAME OVER lettering --------------------------------------------------

constexpr int GameOverOutlineColour = 4;
constexpr int GameOverFillColour = 12;

std::span<const Polyline> gameOverOutlines();
std::span<const Point> gameOverSeeds();

// ---- LEVEL lettering and level digits ----------------------------------------

constexpr int LevelOutlineColour = 2;
constexpr int LevelFillColour = 10;

std::span<const Polyline> levelLetteringLines();
std::span<const Point> levelLetteringSeeds();

// A step of a level digit: a polyline, or a fill from its one point.
struct DigitStep {
    enum class Kind { Line, Fill };
    Kind kind;
    Polyline points;
};

// The steps of digit 1..6; empty for any other number.
std::span<const DigitStep> levelDigit(int level);

// Draw in the current colour and fill with 10 bordered by 2.
void drawLevelLettering();
void drawLevelDigit(int level);

}  // namespace screens
