// The timetables of the scripted wave kinds 2 to 5 and the sink of kind 1.
#pragma once

#include <cstdint>
#include <span>

namespace game {

// New velocity on one axis at one wave tick; the other axis keeps its value.
struct VelocityChange {
    std::int16_t tick;
    enum class Axis : std::uint8_t { X, Y } axis;
    std::int16_t velocity;
};

// How a scripted alien leaves the screen's edges: it wraps to the other side
// (kind 3 also turns at fixed heights), or it bounces off all four limits.
enum class Motion : std::uint8_t { Wrap, WrapAndTurn, Bounce };

struct WaveScript {
    int frame;
    std::int16_t startX, startY, startDX, startDY;
    Motion motion;
    std::int16_t lowestY;  // Bounce: turns upwards beyond this y
    std::span<const VelocityChange> changes;
    std::span<const std::int16_t> bombTicks;  // ascending
    std::int16_t endTick;
};

// The script of kind 2, 3, 4 or 5.
const WaveScript& waveScript(std::int16_t kind);

// Kind 1 sinks by one pixel on each of these ticks.
bool kindOneSinks(std::int16_t tick);

}  // namespace game
