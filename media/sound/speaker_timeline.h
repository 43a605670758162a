// The speaker's sound ticks, which come only while sound plays, laid on one
// continuous tick grid from time 0: silent ticks where the speaker was off.
// What turns a run's sound into a file (a WAV, a video) stands on it.
#pragma once

#include <cstdint>
#include <functional>

#include "media/sound/sound_queue.h"

namespace media {

class SpeakerTimeline {
public:
    explicit SpeakerTimeline(std::function<void(const SpeakerTick&)> add) : add_(std::move(add)) {}

    // The speaker does `tick` for one sound tick from virtual time `time`
    // on; a tick that is not active switches it off.
    void speaker(double time, const SpeakerTick& tick);

    // Silent ticks up to `time`.
    void silenceUntil(double time);

private:
    std::function<void(const SpeakerTick&)> add_;
    std::uint64_t ticks_ = 0;  // ticks handed on: they cover ticks_ x tick seconds
};

}  // namespace media
