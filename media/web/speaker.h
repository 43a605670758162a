// The browser's sound player, on the page's only thread. The page asks it for
// the samples that its audio worklet will need next; rendering them ticks the
// sound queue on the exact tick grid of the sample stream, a lead ahead of
// what is heard (the page sets it by how long its thread may be held up).
// Without audio output the page counts real time as heard, so the game keeps
// its timing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "media/sound/synth.h"

namespace media::web {

class Speaker {
public:
    // `ticked` runs after every sound tick.
    explicit Speaker(std::function<void()> ticked);

    // Starts the sample stream at `sampleRate`. Once only.
    void start(int sampleRate);

    // Renders the samples that follow the last rendered one into `out`
    // until they lie `lead` samples ahead of sample number `heard` (at most
    // as many as `out` holds, in whole blocks); gives how many.
    std::size_t renderAhead(double heard, double lead, std::span<float> out);

    // While held (a replay away from 1x) the speaker is silent and leaves
    // the queue to the program, which ticks it on its virtual clock.
    void setHeld(bool held) { held_ = held; }

private:
    std::function<void()> ticked_;
    std::optional<SquareVoice> voice_;
    double written_ = 0;
    bool held_ = false;
};

}  // namespace media::web
