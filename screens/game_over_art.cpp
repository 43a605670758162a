// The GAME OVER lettering: blocky letters with bevelled corners, outlined in
// the current colour and filled with 12 up to border colour 4.
#include <array>

#include "media/media.h"
#include "screens/artwork.h"
#include "screens/screens.h"

namespace screens {

namespace {

// Every letter path ends on its first point, so each outline is closed; the G draws its 5-pixel
// stroke in one loop, out along the bar from (80, 70) and back round the outside.
constexpr Point G[] = {{80, 70},  {80, 75},  {105, 75}, {105, 80}, {100, 85}, {80, 85},  {75, 80},
                       {75, 60},  {80, 55},  {110, 55}, {110, 50}, {80, 50},  {70, 60},  {70, 80},
                       {80, 90},  {100, 90}, {110, 80}, {110, 70}, {80, 70}};
// The A is two outlines: the outer edge with both legs, and its counter, which has no seed and
// stays unfilled; the A's seed (130, 72) lies in the crossbar, between the counter's foot at y 70
// and the gap between the legs at y 75.
constexpr Point AOuter[] = {{145, 90}, {145, 60}, {140, 50}, {120, 50}, {115, 60}, {115, 90},
                            {120, 90}, {120, 75}, {140, 75}, {140, 90}, {145, 90}};
constexpr Point ACounter[] = {{140, 70}, {140, 60}, {135, 55}, {125, 55},
                              {120, 60}, {120, 70}, {140, 70}};
constexpr Point M[] = {{195, 90}, {195, 60}, {190, 50}, {180, 50}, {175, 60}, {170, 60}, {165, 50},
                       {155, 50}, {150, 60}, {150, 90}, {155, 90}, {155, 60}, {160, 55}, {165, 55},
                       {170, 65}, {175, 65}, {180, 55}, {185, 55}, {190, 60}, {190, 90}, {195, 90}};
constexpr Point E1[] = {{230, 50}, {210, 50}, {200, 60}, {200, 80}, {210, 90}, {230, 90},
                        {230, 85}, {210, 85}, {205, 80}, {205, 73}, {220, 73}, {220, 67},
                        {205, 67}, {205, 60}, {210, 55}, {230, 55}, {230, 50}};
// The O is a ring between two octagons 5 pixels apart, so its seed (72, 120) sits in the left wall
// between x 70 and x 75.
constexpr Point OOuter[] = {{110, 130}, {110, 110}, {100, 100}, {80, 100}, {70, 110},
                            {70, 130},  {80, 140},  {100, 140}, {110, 130}};
constexpr Point OInner[] = {{105, 130}, {105, 110}, {100, 105}, {80, 105}, {75, 110},
                            {75, 130},  {80, 135},  {100, 135}, {105, 130}};
constexpr Point V[] = {{140, 140}, {155, 110}, {155, 100}, {150, 100}, {150, 110},
                       {140, 135}, {130, 135}, {120, 110}, {120, 100}, {115, 100},
                       {115, 110}, {130, 140}, {140, 140}};
constexpr Point E2[] = {{190, 100}, {170, 100}, {160, 110}, {160, 130}, {170, 140}, {190, 140},
                        {190, 135}, {170, 135}, {165, 130}, {165, 123}, {180, 123}, {180, 117},
                        {165, 117}, {165, 110}, {170, 105}, {190, 105}, {190, 100}};
constexpr Point ROuter[] = {{230, 140}, {220, 125}, {230, 120}, {230, 110}, {220, 100},
                            {205, 100}, {195, 110}, {195, 140}, {200, 140}, {200, 125},
                            {215, 125}, {225, 140}, {230, 140}};
// The R's seed (227, 115) lies in the bowl's right wall, between the outer edge at x 230 and the
// counter at x 225.
constexpr Point RCounter[] = {{220, 120}, {225, 115}, {225, 110}, {220, 105},
                              {205, 105}, {200, 110}, {200, 120}, {220, 120}};

constexpr std::array<Polyline, 11> Outlines{G,  AOuter, ACounter, M,  E1,     OOuter,
                                            OInner, V,  E2,       ROuter, RCounter};

// In the G, the A, the M, the first E, the ring of the O, the V, the second E
// and the R.
constexpr Point Seeds[] = {{72, 70},   {130, 72},  {152, 70},  {202, 70},
                           {72, 120},  {135, 137}, {170, 120}, {227, 115}};

}  // namespace

std::span<const Polyline> gameOverOutlines() { return Outlines; }
std::span<const Point> gameOverSeeds() { return Seeds; }

// Fills stop at GameOverOutlineColour, so the outlines must already be in that colour;
// gameOverScreen sets it before calling.
void drawGameOverLettering() {
    for (Polyline outline : Outlines) drawPolyline(outline);
    // All eleven outlines go down before the first fill; a fill run earlier, say in the A before
    // ACounter exists, would spread into the counter.
    for (Point seed : Seeds) media::floodFill(seed.x, seed.y, GameOverFillColour, GameOverOutlineColour);
}

}  // namespace screens
