// The program's one pseudo-random sequence: a 24-bit linear congruential
// generator that starts from the same state in every run.
#pragma once

#include <cstdint>

namespace media {

class RandomSequence {
public:
    static constexpr std::uint32_t StartState = 0x50000;

    // Advances the state and returns it as a fraction of 2^24 in [0, 1).
    float next();
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = StartState;
};

}  // namespace media
