#include "media/random.h"

#include "media/media.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

float RandomSequence::next() {
    constexpr std::uint32_t Multiplier = 0xFD43FD, Increment = 0xC39EC3, Mask = 0xFFFFFF;
    state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * Multiplier + Increment) & Mask);
    return static_cast<float>(state_) / 16777216.0f;  // exact: the state has 24 bits
}

namespace {
RandomSequence sequence;  // shared by every draw of the run, never reseeded
}

float nextRandom() {
    const float value = sequence.next();
    clock::charge(costs::Call);
    return value;
}

}  // namespace media
