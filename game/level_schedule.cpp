/*
 * Each level's wave kinds are fixed arrays in play order, which LevelSchedule wraps in spans.
 */
#include "game/level_schedule.h"

namespace game {

namespace {

constexpr std::int16_t Level1[] = {1, 2, 3, 1, 2, 3, 2, 1, 3, 2, 3};
constexpr std::int16_t Level2[] = {2, 1, 4, 3, 2, 4, 20, 3, 2, 4, 20, 1, 4, 3, 2, 4};
constexpr std::int16_t Level3[] = {3, 5, 4, 3, 20, 2, 4, 5, 20, 1, 4, 50, 3, 1, 5, 2};
constexpr std::int16_t Level4[] = {1, 3, 2, 5, 4, 1, 50, 4, 2, 3, 5, 4, 1, 20, 2, 5};
constexpr std::int16_t Level5[] = {3, 2, 5, 4, 3, 50, 6, 3, 50, 4, 5, 6, 20, 5,
                                   4, 3, 2, 6, 2, 50, 1, 3, 4, 2, 6, 5, 4};
// Indices 0 to 11 are the first part, so the screen is redrawn before index 12 (kind 1).
constexpr std::int16_t Level6[] = {
    3, 4, 2, 1, 3, 5, 50, 4, 6, 2, 5, 20,                                 // first part
    1, 50, 3, 7, 5, 50, 6, 7, 5, 4, 2, 3, 50, 5, 7, 6, 7, 6, 50, 7, 6, 4, 7,  // second part
};

}  // namespace

// Levels 1 to 5 keep the default 0 and are never redrawn in mid-level.
const std::array<Level, 6> LevelSchedule = {{
    {Level1},
    {Level2},
    {Level3},
    {Level4},
    {Level5},
    {Level6, 12},
}};

}  // namespace game
