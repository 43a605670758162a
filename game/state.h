// The one record of game state and the other globals that outlive a game.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace game {

// Ten 16-bit signed fields in this order; highScore..alienY are the payload
// of the high-score file.
struct GameState {
    std::int16_t waveId = 0;
    std::int16_t waveTick = 0;
    std::int16_t score = 0;
    std::int16_t highScore = 0;
    std::int16_t lives = 0;
    std::int16_t shipX = 0;
    std::int16_t alienX = 0;
    std::int16_t alienY = 0;
    std::int16_t alienDX = 0;
    std::int16_t alienDY = 0;
};

struct Star {
    float x1, y1, x2, y2;
};

inline GameState state;
inline std::string skipKey;
inline std::array<Star, 50> starField{};

// The key that, typed as the first key of the intro, gives every game of the
// run 100 lives instead of 5.
inline constexpr char BonusCharacter = '+';

// Laser flights and bomb falls now running, nested ones included. They nest
// inside one another as deep as play takes them; the count keeps that depth
// within what the program's stack can hold.
inline int nestingDepth = 0;

}  // namespace game
