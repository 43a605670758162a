// The runner's sound outputs: the speaker's sound ticks, which come only while
// sound plays, laid on one continuous tick grid from time 0, and the --audio
// WAV file made from them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "media/sound/sound_queue.h"
#include "media/sound/wav.h"

namespace orsim {

// Hands on one tick a sound tick from time 0 on, silent ticks where the
// speaker was off.
class SpeakerTimeline {
public:
    explicit SpeakerTimeline(std::function<void(const media::SpeakerTick&)> add) : add_(std::move(add)) {}

    // The speaker does `tick` for one sound tick from virtual time `time` on.
    void speaker(double time, const media::SpeakerTick& tick);

    // Silent ticks up to `time`.
    void silenceUntil(double time);

private:
    std::function<void(const media::SpeakerTick&)> add_;
    std::uint64_t ticks_ = 0;  // ticks handed on: they cover ticks_ x tick seconds
};

class AudioRecorder {
public:
    // Creates the file; throws std::runtime_error if it cannot.
    explicit AudioRecorder(const std::string& path);

    void speaker(double time, const media::SpeakerTick& tick) { timeline_.speaker(time, tick); }

    // Silence up to `endTime`, then the file is completed; false when it
    // cannot be written.
    bool finish(double endTime);

private:
    media::WavRecorder recorder_;
    SpeakerTimeline timeline_;
};

}  // namespace orsim
