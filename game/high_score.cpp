/*
 * Packs the five payload fields of GameState into the high-score file's ten bytes and back. Both
 * directions walk the same table of member pointers, so their order always matches. Each signed
 * field is stored as its 16-bit pattern, low byte first.
 */
#include "game/high_score.h"

namespace game {

namespace {

// The payload's fields in file order.
constexpr std::int16_t GameState::* PayloadFields[] = {
    &GameState::highScore, &GameState::lives, &GameState::shipX, &GameState::alienX,
    &GameState::alienY,
};

}  // namespace

HighScorePayload encodeHighScorePayload(const GameState& state) {
    HighScorePayload payload{};
    int at = 0;
    for (const auto field : PayloadFields) {
        const auto word = static_cast<std::uint16_t>(state.*field);
        payload[at++] = static_cast<std::uint8_t>(word & 0xFF);
        payload[at++] = static_cast<std::uint8_t>(word >> 8);
    }
    return payload;
}

void decodeHighScorePayload(std::span<const std::uint8_t, HighScorePayloadBytes> payload,
                            GameState& state) {
    int at = 0;
    for (const auto field : PayloadFields) {
        // Example: bytes 0x34, 0x12 give 0x1234 = 4660, and 0xFF, 0xFF give -1.
        const auto word = static_cast<std::uint16_t>(payload[at] | (payload[at + 1] << 8));
        state.*field = static_cast<std::int16_t>(word);
        at += 2;
    }
}

}  // namespace game
