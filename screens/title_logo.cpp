// The title logo: "ORBIT RANGER" in angular italic letters, yellow with a
// thin grey edge, over a starburst whose rays run from every vertex of the
// logo to the centre of the screen.
#include <algorithm>
#include <vector>

#include "media/media.h"
#include "screens/artwork.h"
#include "screens/screens.h"

namespace screens {

namespace {

// First word on y 10..65, second word on y 94..170, both slanted to the right.
// The T of the first word runs on as a long stroke down to the left that
// becomes the top of the first R below; the last R's foot carries the
// underline with its arrowhead.
constexpr Point O[] = {{50, 10}, {68, 10}, {75, 19}, {68, 56}, {57, 65}, {39, 65}, {32, 56},
    {39, 19}, {50, 10}};
// Counters are inner outlines; the O's seed (40, 37) falls between its left edge, near x 35.6 at
// that height, and the counter's left edge, near x 44.6.
constexpr Point OCounter[] = {{51, 19}, {63, 19}, {66, 22}, {59, 53}, {56, 56}, {44, 56}, {41, 53},
    {48, 22}, {51, 19}};
constexpr Point R[] = {{82, 10}, {110, 10}, {116, 18}, {114, 31}, {107, 37}, {111, 65}, {101, 65},
    {97, 40}, {86, 40}, {81, 65}, {71, 65}, {82, 10}};
constexpr Point RCounter[] = {{90, 18}, {105, 18}, {107, 20}, {105, 29}, {103, 32}, {88, 32},
    {90, 18}};
constexpr Point B[] = {{125, 10}, {153, 10}, {159, 18}, {157, 31}, {151, 37}, {154, 43}, {152, 57},
    {142, 65}, {114, 65}, {125, 10}};
constexpr Point BUpperCounter[] = {{133, 18}, {148, 18}, {150, 20}, {149, 27}, {146, 30},
    {131, 30}, {133, 18}};
constexpr Point BLowerCounter[] = {{128, 44}, {143, 44}, {145, 46}, {143, 55}, {141, 57},
    {126, 57}, {128, 44}};
constexpr Point I[] = {{167, 10}, {179, 10}, {170, 57}, {162, 65}, {158, 57}, {167, 10}};
// One closed path holds the T, its long stroke and the first R's outer edge; its seed (200, 40)
// sits in the T's stem, between x 195 and x 207 at that height.
constexpr Point TJoinAndR[] = {{183, 10}, {222, 10}, {240, 0}, {232, 20}, {211, 20}, {203, 60},
    {210, 67}, {176, 106}, {69, 106}, {66, 124}, {59, 131}, {68, 165}, {58, 165}, {51, 136},
    {35, 136}, {32, 158}, {25, 168}, {21, 158}, {31, 94}, {20, 86}, {150, 93}, {190, 65},
    {199, 20}, {183, 20}, {176, 15}, {183, 10}};
constexpr Point RCounter2[] = {{40, 106}, {59, 106}, {60, 107}, {57, 123}, {53, 128}, {37, 128},
    {40, 106}};
constexpr Point A[] = {{78, 165}, {84, 128}, {103, 110}, {118, 128}, {112, 165}, {103, 165},
    {105, 150}, {89, 150}, {87, 165}, {78, 165}};
constexpr Point ACounter[] = {{91, 141}, {107, 141}, {108, 131}, {101, 123}, {92, 131}, {91, 141}};
constexpr Point N[] = {{118, 165}, {126, 112}, {136, 112}, {145, 142}, {150, 112}, {160, 112},
    {152, 165}, {142, 165}, {132, 135}, {128, 165}, {118, 165}};
constexpr Point G[] = {{174, 112}, {198, 112}, {197, 121}, {177, 121}, {173, 124}, {169, 153},
    {171, 156}, {182, 156}, {184, 145}, {177, 145}, {178, 137}, {194, 137}, {191, 157}, {182, 165},
    {166, 165}, {159, 157}, {165, 120}, {174, 112}};
constexpr Point E[] = {{203, 112}, {235, 112}, {230, 121}, {211, 121}, {209, 134}, {224, 134},
    {219, 142}, {207, 142}, {205, 156}, {224, 156}, {227, 165}, {195, 165}, {203, 112}};
// The path starts on the underline, runs left to the arrowhead's tip at (10, 185) and back, then
// climbs into the R's leg and bowl.
constexpr Point RWithUnderline[] = {{230, 170}, {30, 180}, {35, 170}, {10, 185}, {40, 199},
    {30, 190}, {235, 185}, {244, 160}, {248, 132}, {264, 132}, {270, 170}, {280, 170}, {274, 128},
    {281, 122}, {284, 102}, {277, 94}, {241, 94}, {237, 86}, {230, 170}};
constexpr Point RCounter3[] = {{252, 102}, {271, 102}, {273, 104}, {271, 118}, {267, 122},
    {249, 122}, {252, 102}};
constexpr Point Star[] = {{270, 90}, {265, 70}, {280, 65}, {265, 60}, {265, 45}, {260, 60},
    {240, 50}, {255, 70}, {240, 85}, {260, 75}, {270, 90}};

// Each counter follows the shape it sits in; counters carry an empty seed, which drawTitleLogo
// never reads because of the counter flag.
constexpr LogoShape Logo[] = {
    {"O", O, false, {40, 37}},
    {"O counter", OCounter, true, {}},
    {"R", R, false, {81, 37}},
    {"R counter", RCounter, true, {}},
    {"B", B, false, {124, 37}},
    {"B upper counter", BUpperCounter, true, {}},
    {"B lower counter", BLowerCounter, true, {}},
    {"I", I, false, {169, 30}},
    {"T, join and R", TJoinAndR, false, {200, 40}},
    {"R counter 2", RCounter2, true, {}},
    {"A", A, false, {83, 157}},
    {"A counter", ACounter, true, {}},
    {"N", N, false, {124, 152}},
    {"G", G, false, {166, 139}},
    {"E", E, false, {203, 139}},
    {"R with underline", RWithUnderline, false, {237, 154}},
    {"R counter 3", RCounter3, true, {}},
    {"star", Star, false, {260, 68}},
};

}  // namespace

std::span<const LogoShape> titleLogo() { return Logo; }

// Every outline is drawn before any fill, so a fill cannot leak through a gap that a later outline
// would close; counters are skipped and keep the stars and rays that title() drew there earlier.
void drawTitleLogo() {
    media::setColour(LogoOutlineColour);
    for (const LogoShape& shape : Logo) drawPolyline(shape.outline);
    for (const LogoShape& shape : Logo) {
        // Each fill is bordered by colour 7, so starburst rays in colour 12 that cross a letter do
        // not stop it.
        if (!shape.counter) media::floodFill(shape.seed.x, shape.seed.y, LogoFillColour, LogoOutlineColour);
    }
}

// Duplicates are dropped by a linear search, which keeps the order in which points are first met;
// a closing point that repeats its path's first is dropped too, so the O's nine points give eight
// vertices.
std::vector<Point> logoVertices() {
    std::vector<Point> vertices;
    for (const LogoShape& shape : Logo) {
        for (Point p : shape.outline) {
            const bool known = std::any_of(vertices.begin(), vertices.end(),
                                           [p](Point v) { return v.x == p.x && v.y == p.y; });
            if (!known) vertices.push_back(p);
        }
    }
    return vertices;
}

// One ray is drawn for each distinct vertex, from the vertex to (160, 100); title() draws these
// before the logo, so letter fills cover the rays inside letters, and flashUntilKey recolours
// palette entry 12 to flash them.
void drawStarburst() {
    media::setColour(StarburstColour);
    // The vertex list is rebuilt on every call.
    for (Point v : logoVertices()) media::drawLine(v.x, v.y, StarburstCentre.x, StarburstCentre.y);
}

}  // namespace screens
