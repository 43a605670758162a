// The runner's --audio output: the speaker's sound ticks on one continuous
// tick grid from time 0, as a WAV file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "media/sound/sound_queue.h"
#include "media/sound/speaker_timeline.h"
#include "media/sound/wav.h"

namespace orsim {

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
    media::SpeakerTimeline timeline_;
};

}  // namespace orsim
