/*
 * Fixed timetables for the scripted wave kinds 2 to 5, and the ticks on which kind 1 sinks. Each
 * script gives a frame, a start position and velocity, and velocity changes keyed by wave tick. It
 * also gives ascending bomb ticks and an end tick of 3000. waveScript picks a script by kind, and
 * the wave engine reads it on every step.
 */
#include "game/wave_scripts.h"

#include <algorithm>
#include <iterator>

namespace game {

namespace {

using Axis = VelocityChange::Axis;
constexpr Axis X = Axis::X;
constexpr Axis Y = Axis::Y;

// Each entry is tick, axis, new velocity, and the engine applies every entry whose tick matches,
// in table order. Example: at tick 200 kind 2 starts sinking (dy 1) while still moving left, and
// at 250 it stops moving sideways.
constexpr VelocityChange KindTwoChanges[] = {
    {200, Y, 1},   {250, X, 0},   {280, X, 1},   {300, Y, 0},   {330, Y, -1},  {430, Y, 0},
    {600, Y, 1},   {630, X, 0},   {660, X, -1},  {680, Y, 0},   {720, Y, -1},  {800, Y, 0},
    {850, X, 1},   {900, X, -1},  {920, X, 1},   {1000, X, -1}, {1200, Y, 1},  {1240, X, 0},
    {1270, X, 1},  {1300, Y, -1}, {1350, X, 0},  {1400, Y, 0},  {1450, X, -1}, {1500, Y, 1},
    {1550, Y, -1}, {1600, Y, 1},  {1650, Y, -1}, {1700, Y, 1},  {1750, Y, 0},  {1850, X, 0},
    {1900, X, 1},  {2000, Y, 1},  {2080, Y, 0},  {2200, Y, -1}, {2240, X, 0},  {2260, X, -1},
    {2280, Y, 0},  {2400, X, 1},  {2500, Y, 1},  {2560, Y, 0},  {2600, Y, 1},  {2630, Y, 0},
    {2800, X, -1},
};
constexpr std::int16_t KindTwoBombs[] = {100,  490,  800,  810,  820,  900,  950,
                                         1200, 1300, 1350, 1500, 1700, 1710, 1715,
                                         1720, 2000, 2200, 2500, 2700, 2750, 2900};

constexpr VelocityChange KindThreeChanges[] = {
    {400, X, -1},  {1000, X, 1},  {1100, X, 0},  {1150, X, 1},  {1300, X, -1}, {1800, X, 1},
    {2000, X, -1}, {2120, X, 0},  {2200, X, 1},  {2500, X, -1}, {2700, X, 1},  {2900, X, 0},
};
constexpr std::int16_t KindThreeBombs[] = {200,  300,  600,  1000, 1050, 1080, 1100, 1110,
                                           1130, 1160, 1200, 1300, 1600, 2000, 2100, 2150,
                                           2180, 2200, 2500, 2800, 2900, 2930, 2940, 2945};

constexpr std::int16_t KindFourBombs[] = {100,  200,  350,  500,  800,  850,  880,
                                          900,  1000, 1200, 1300, 1500, 1550, 1600,
                                          1700, 1750, 1900, 2200, 2300, 2350, 2400,
                                          2420, 2500, 2800, 2850, 2875, 2900};

constexpr VelocityChange KindFiveChanges[] = {
    {200, Y, 1},   {230, X, 0},   {250, X, 1},   {280, Y, -1},  {310, Y, 0},   {400, Y, -1},
    {460, Y, 0},   {475, X, -1},  {675, Y, 1},   {745, Y, 0},   {1100, Y, -1}, {1170, Y, 0},
    {1200, X, 1},  {1400, X, -1}, {1500, Y, 1},  {1550, Y, 0},  {2000, X, 1},  {2100, Y, 1},
    {2130, Y, 0},  {2150, Y, -1}, {2190, X, -1}, {2230, Y, 0},  {2300, X, 1},  {2500, X, -1},
    {2550, Y, 1},  {2575, X, 1},  {2600, Y, 0},  {2700, X, -1}, {2800, X, 1},  {2850, Y, -1},
    {2900, Y, 0},  {2950, X, 0},
};
constexpr std::int16_t KindFiveBombs[] = {40,   100,  200,  240,  300,  500,  600,
                                          700,  850,  1000, 1100, 1300, 1500, 1600,
                                          1800, 2000, 2200, 2500, 2900};

// Fields: frame, start x and y, start dx and dy, motion, lowestY (unused by Wrap), changes, bombs,
// end tick.
const WaveScript KindTwo{11, 279, 15, -1, 0, Motion::Wrap, 0, KindTwoChanges, KindTwoBombs, 3000};
// Kind 3 starts at (100,80) moving right and up, and WrapAndTurn also sends it up when it is below
// y 80 and down when it is above y 20.
const WaveScript KindThree{12, 100, 80, 1, -1, Motion::WrapAndTurn, 0, KindThreeChanges,
                           KindThreeBombs, 3000};
// Kind 4 has no velocity changes. It bounces from (0,40), moving right and up, and turns upward
// once y exceeds 102.
const WaveScript KindFour{13, 0, 40, 1, -1, Motion::Bounce, 102, {}, KindFourBombs, 3000};
const WaveScript KindFive{14, 279, 20, -1, 0, Motion::Wrap, 0, KindFiveChanges, KindFiveBombs, 3000};

// Kind 1's sink: slowly at first, then on every step between 2298 and 2360,
// then slowly again.
constexpr std::int16_t KindOneEarlySinks[] = {2050, 2095, 2135, 2170, 2200, 2225, 2245, 2260,
                                              2270, 2278, 2284, 2289, 2293, 2296, 2298};
constexpr std::int16_t KindOneLateSinks[] = {2362, 2365, 2370, 2377, 2387};

// Linear search, so the sink lists need not be sorted.
bool listed(std::span<const std::int16_t> ticks, std::int16_t tick) {
    return std::find(ticks.begin(), ticks.end(), tick) != ticks.end();
}

}  // namespace

// Any kind other than 2, 3 or 4 gets kind 5's script.
const WaveScript& waveScript(std::int16_t kind) {
    switch (kind) {
        case 2: return KindTwo;
        case 3: return KindThree;
        case 4: return KindFour;
        default: return KindFive;
    }
}

// Example: 2296 is listed and sinks, but 2297 does not. Every tick from 2299 to 2359 sinks, while
// 2360 and 2361 do not, and nothing at or below 2000 sinks.
bool kindOneSinks(std::int16_t tick) {
    if (tick <= 2000) return false;
    return listed(KindOneEarlySinks, tick) || (tick > 2298 && tick < 2360) ||
           listed(KindOneLateSinks, tick);
}

}  // namespace game
