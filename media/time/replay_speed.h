// The speeds a replay runs at: the virtual clock 1, 2 or 4 times as fast as
// the real one, or as fast as the machine allows. Named the same on the
// command line, on the page and by the keys that change it during a replay.
#pragma once

#include <limits>
#include <optional>
#include <string_view>

namespace media {

inline constexpr double MaxReplaySpeed = std::numeric_limits<double>::infinity();

// "1", "2", "4" or "max"; nothing for any other text.
std::optional<double> parseReplaySpeed(std::string_view name);

// The speed a key asks for during a replay: 1, 2 and 4 their speed, 0 the
// fastest; nothing for other keys.
std::optional<double> replaySpeedForKey(std::string_view key);

}  // namespace media
