// The high-score file as it is when fresh, with a high score of 0: what
// topwipe writes, and what a game folder gets when it has none yet.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace media {

inline constexpr std::string_view FreshHighScoreFileName = "orscore.hi";

// The high-score block as the game keeps it: highScore 0, then the word 1
// where the game keeps its lives; the remaining words carry nothing.
inline constexpr std::array<std::uint8_t, 10> FreshHighScorePayload = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::uint16_t FreshHighScoreOffsetWord = 54;

// A memory-image file's bytes: its header, then `data`.
std::string memoryImageBytes(std::span<const std::uint8_t> data, std::uint16_t offsetWord);

}  // namespace media
