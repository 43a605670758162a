// The lettering of the level announcements: the word LEVEL and the digits
// 1..6 in segment-style characters, outlined in the current colour and filled
// with 10 up to border colour 2.
#include <array>

#include "media/media.h"
#include "screens/artwork.h"

namespace screens {

namespace {

using Kind = DigitStep::Kind;

// ---- The word LEVEL -----------------------------------------------------

constexpr Point L1[] = {{25, 135}, {30, 130}, {30, 105}, {20, 95},  {20, 70},
                        {25, 65},  {30, 70},  {30, 95},  {20, 105}, {20, 130},
                        {30, 140}, {50, 140}, {55, 135}, {50, 130}, {30, 130}};
// E1 starts at (65, 65), a point on its own edge from (70, 60) to (60, 70), so the path closes
// although its ends differ; L1, E2Top and L2 close the same way.
constexpr Point E1[] = {{65, 65},  {70, 70},  {90, 70},  {95, 65},  {90, 60},  {70, 60},  {60, 70},
                        {60, 95},  {70, 105}, {90, 105}, {95, 100}, {90, 95},  {70, 95},  {60, 105},
                        {60, 130}, {70, 140}, {90, 140}, {95, 135}, {90, 130}, {70, 130}, {65, 135}};
// E1Upper and E1Lower are the inner edges of the E's two left segments; without them the fills
// from (65, 80) and (65, 120) would run out through the open side of the E.
constexpr Point E1Upper[] = {{70, 70}, {70, 95}};
constexpr Point E1Lower[] = {{70, 105}, {70, 130}};
constexpr Point V[] = {{110, 130}, {130, 130}, {130, 105}, {140, 95},  {140, 70},  {135, 65},
                       {130, 70},  {130, 95},  {140, 105}, {140, 130}, {130, 140}, {110, 140},
                       {100, 130}, {100, 105}, {110, 95},  {110, 70},  {105, 65},  {100, 70},
                       {100, 95},  {110, 105}, {110, 130}, {105, 135}};
// VJoin is the diagonal seam from (130, 130) to (135, 135) that parts the bottom segment from the
// right lower one; on the left, the V path makes that seam itself by ending at (105, 135).
constexpr Point VJoin[] = {{130, 130}, {135, 135}};
// The second E has no left edge of its own: its left segments, seeded at (145, 80) and (145, 120),
// are closed by the V's right edges at x 140.
constexpr Point E2Top[] = {{145, 65}, {150, 70}, {170, 70}, {175, 65}, {170, 60}, {150, 60}, {140, 70}};
constexpr Point E2Middle[] = {{140, 95},  {150, 105}, {170, 105}, {175, 100},
                              {170, 95},  {150, 95},  {140, 105}};
constexpr Point E2Bottom[] = {{140, 130}, {150, 140}, {170, 140}, {175, 135},
                              {170, 130}, {150, 130}, {145, 135}};
constexpr Point E2Upper[] = {{150, 70}, {150, 95}};
constexpr Point E2Lower[] = {{150, 105}, {150, 130}};
constexpr Point L2[] = {{185, 135}, {190, 130}, {210, 130}, {215, 135}, {210, 140},
                        {190, 140}, {180, 130}, {180, 105}, {190, 95},  {190, 70},
                        {185, 65},  {180, 70},  {180, 95},  {190, 105}, {190, 130}};

constexpr std::array<Polyline, 12> LevelLines{L1,       E1,       E1Upper,  E1Lower, V,       VJoin,
                                              E2Top,    E2Middle, E2Bottom, E2Upper, E2Lower, L2};

// Twenty-one seeds, one per segment: three for each L and five each for the two Es and the V, in
// letter order.
constexpr Point LevelSeeds[] = {{25, 80},   {25, 120},  {40, 135},  {80, 65},   {65, 80},   {80, 100},
                                {65, 120},  {80, 135},  {105, 80},  {105, 120}, {120, 135}, {135, 120},
                                {135, 80},  {160, 65},  {145, 80},  {160, 100}, {145, 120}, {160, 135},
                                {185, 80},  {185, 120}, {200, 135}};

// ---- The digits ------------------------------------------------------------

constexpr Point D1Outline[] = {{265, 65},  {260, 70},  {260, 95},  {270, 105}, {270, 130}, {265, 135},
                               {260, 130}, {260, 105}, {270, 95},  {270, 70},  {265, 65}};

constexpr Point D2Top[] = {{295, 65}, {290, 70}, {270, 70}, {265, 65}, {270, 60}, {290, 60},
                           {300, 70}, {300, 95}, {295, 100}, {290, 95}, {290, 70}};
constexpr Point D2Middle[] = {{265, 100}, {270, 105}, {290, 105}, {295, 100}};
constexpr Point D2Bottom[] = {{290, 95},  {270, 95},  {260, 105}, {260, 130}, {270, 140},
                              {290, 140}, {295, 135}, {290, 130}, {270, 130}, {265, 135}};
constexpr Point D2Inner[] = {{270, 130}, {270, 105}};

constexpr Point D3Outline[] = {{295, 65},  {290, 70},  {270, 70},  {265, 65},  {270, 60},  {290, 60},
                               {300, 70},  {300, 95},  {290, 105}, {270, 105}, {265, 100}, {270, 95},
                               {290, 95},  {300, 105}, {300, 130}, {290, 140}, {270, 140}, {265, 135},
                               {270, 130}, {290, 130}, {295, 135}};
constexpr Point D3Upper[] = {{290, 70}, {290, 95}};
constexpr Point D3Lower[] = {{290, 105}, {290, 130}};

constexpr Point D4Outline[] = {{290, 105}, {290, 130}, {295, 135}, {300, 130}, {300, 105}, {290, 95},
                               {270, 95},  {270, 70},  {265, 65},  {260, 70},  {260, 95},  {270, 105},
                               {290, 105}, {300, 95},  {300, 70},  {295, 65},  {290, 70},  {290, 95}};
// D4Notch closes the left upper segment at its lower tip, from (265, 100), which lies on the edge
// (260, 95) to (270, 105), up to (270, 95).
constexpr Point D4Notch[] = {{265, 100}, {270, 95}};

constexpr Point D5Top[] = {{265, 65}, {270, 70}, {290, 70}, {295, 65}, {290, 60}, {270, 60},
                           {260, 70}, {260, 95}, {265, 100}, {270, 95}, {270, 70}};
constexpr Point D5Middle[] = {{295, 100}, {290, 105}, {270, 105}, {265, 100}};
constexpr Point D5Bottom[] = {{270, 95},  {290, 95},  {300, 105}, {300, 130}, {290, 140},
                              {270, 140}, {265, 135}, {270, 130}, {290, 130}, {295, 135}};
constexpr Point D5Inner[] = {{290, 105}, {290, 130}};

constexpr Point D6Inner[] = {{270, 105}, {270, 130}};
// In the 6, the lower left segment's border comes from four pieces: D5Middle's end from (265, 100)
// to (270, 105), D6Inner, D5Bottom's end from (270, 130) to (265, 135), and D6LowerLeft.
constexpr Point D6LowerLeft[] = {{265, 100}, {260, 105}, {260, 130}, {265, 135}};

// Fill seeds, one point each.
constexpr Point S265_80[] = {{265, 80}};
// Each seed is a one-point span so that it fits the Polyline field of a DigitStep; drawLevelDigit
// reads only its first point.
constexpr Point S265_120[] = {{265, 120}};
constexpr Point S280_65[] = {{280, 65}};
constexpr Point S295_80[] = {{295, 80}};
constexpr Point S280_100[] = {{280, 100}};
constexpr Point S280_135[] = {{280, 135}};
constexpr Point S295_120[] = {{295, 120}};

// These are constexpr helpers, so every digit table is built at compile time.
constexpr DigitStep line(Polyline p) { return {Kind::Line, p}; }
constexpr DigitStep fill(Polyline p) { return {Kind::Fill, p}; }

constexpr DigitStep Digit1[] = {line(D1Outline), fill(S265_80), fill(S265_120)};

// Within each digit, lines come before fills, so each fill finds its segment closed; the 2 has
// five segments, seeded top, right upper, middle, left lower and bottom.
constexpr DigitStep Digit2[] = {line(D2Top),     line(D2Middle),  line(D2Bottom),  line(D2Inner),
                                fill(S280_65),   fill(S295_80),   fill(S280_100),  fill(S265_120),
                                fill(S280_135)};

constexpr DigitStep Digit3[] = {line(D3Outline), line(D3Upper),   line(D3Lower),  fill(S280_65),
                                fill(S295_80),   fill(S280_100),  fill(S295_120), fill(S280_135)};

constexpr DigitStep Digit4[] = {line(D4Outline), line(D4Notch),  fill(S265_80),
                                fill(S295_80),   fill(S280_100), fill(S295_120)};

constexpr DigitStep Digit5[] = {line(D5Top),    line(D5Middle), line(D5Bottom), line(D5Inner),
                                fill(S280_65),  fill(S265_80),  fill(S280_100), fill(S295_120),
                                fill(S280_135)};

// The 6 is the 5 with its lower left segment drawn and filled afterwards.
constexpr DigitStep Digit6[] = {line(D5Top),      line(D5Middle), line(D5Bottom),  line(D5Inner),
                                fill(S280_65),    fill(S265_80),  fill(S280_100),  fill(S295_120),
                                fill(S280_135),   line(D6Inner),  line(D6LowerLeft), fill(S265_120)};

constexpr std::array<std::span<const DigitStep>, 6> Digits{Digit1, Digit2, Digit3, Digit4, Digit5, Digit6};

}  // namespace

std::span<const Polyline> levelLetteringLines() { return LevelLines; }
std::span<const Point> levelLetteringSeeds() { return LevelSeeds; }

std::span<const DigitStep> levelDigit(int level) {
    // Levels outside 1..6 give an empty span: level 0 or 7 fails the test, and drawLevelDigit then
    // draws nothing.
    if (level < 1 || level > static_cast<int>(Digits.size())) return {};
    return Digits[level - 1];
}

// Fills stop at LevelOutlineColour, which announceLevel sets before calling, so the outlines drawn
// here in the current colour become their borders.
void drawLevelLettering() {
    for (Polyline line : LevelLines) drawPolyline(line);
    for (Point seed : LevelSeeds) media::floodFill(seed.x, seed.y, LevelFillColour, LevelOutlineColour);
}

void drawLevelDigit(int level) {
    // Steps run in table order; the 6 relies on this to fill its last segment only after D6Inner
    // and D6LowerLeft are drawn.
    for (const DigitStep& step : levelDigit(level)) {
        if (step.kind == Kind::Line) {
            drawPolyline(step.points);
        } else {
            media::floodFill(step.points[0].x, step.points[0].y, LevelFillColour, LevelOutlineColour);
        }
    }
}

}  // namespace screens
