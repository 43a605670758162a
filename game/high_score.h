// The high-score file: its name and the 10-byte payload of GameState's fields
// highScore, lives, shipX, alienX and alienY, little-endian 16-bit words.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/state.h"

namespace game {

inline constexpr std::string_view HighScoreFileName = "orscore.hi";
inline constexpr int HighScorePayloadBytes = 10;
// The offset word the game writes in the file's header.
inline constexpr std::uint16_t HighScoreOffsetWord = 43368;

using HighScorePayload = std::array<std::uint8_t, HighScorePayloadBytes>;

HighScorePayload encodeHighScorePayload(const GameState& state);
void decodeHighScorePayload(std::span<const std::uint8_t, HighScorePayloadBytes> payload,
                            GameState& state);

}  // namespace game
