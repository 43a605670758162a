/*
 * Turns a speed's name or its replay key into the virtual clock's rate, looking both up in one
 * table so that they agree.
 */
#include "media/time/replay_speed.h"

#include <array>

namespace media {

namespace {

struct Speed {
    std::string_view name;
    std::string_view key;
    double speed;
};

// Names and keys differ only for the fastest speed, which is named "max" and keyed "0".
constexpr std::array<Speed, 4> Speeds = {{
    {"1", "1", 1.0},
    {"2", "2", 2.0},
    {"4", "4", 4.0},
    {"max", "0", MaxReplaySpeed},
}};

}  // namespace

std::optional<double> parseReplaySpeed(std::string_view name) {
    for (const Speed& s : Speeds) {
        if (s.name == name) return s.speed;
    }
    return std::nullopt;
}

std::optional<double> replaySpeedForKey(std::string_view key) {
    for (const Speed& s : Speeds) {
        if (s.key == key) return s.speed;
    }
    return std::nullopt;
}

}  // namespace media
