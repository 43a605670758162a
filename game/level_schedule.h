// The fixed order of the waves of the six levels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace game {

struct Level {
    std::span<const std::int16_t> waves;  // wave kinds, played in this order
    // The play screen is drawn again (without an announcement) before the
    // wave at this index; 0 for none.
    std::size_t redrawBeforeWave = 0;
};

extern const std::array<Level, 6> LevelSchedule;

}  // namespace game
