// The --audio output: the speaker's sound ticks, which come only while sound
// plays, laid on one continuous tick grid from time 0 for the WAV recorder.
#pragma once

#include <cstdint>
#include <string>

#include "media/sound/sound_queue.h"
#include "media/sound/wav.h"

namespace orsim {

class AudioRecorder {
public:
    // Creates the file; throws std::runtime_error if it cannot.
    explicit AudioRecorder(const std::string& path);

    // The speaker does `tick` for one sound tick from virtual time `time` on.
    void speaker(double time, const media::SpeakerTick& tick);

    // Silence up to `endTime`, then the file is completed; false when it
    // cannot be written.
    bool finish(double endTime);

private:
    void silenceUntil(double time);

    media::WavRecorder recorder_;
    std::uint64_t ticks_ = 0;  // ticks recorded: the file covers ticks_ x tick seconds
};

}  // namespace orsim
