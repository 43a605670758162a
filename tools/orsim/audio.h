// The --audio output: the speaker's square wave as a 48000 Hz mono WAV.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "media/sound_queue.h"

namespace orsim {

constexpr int AudioRate = 48000;

class AudioRecorder {
public:
    // Opens `path`; check ok() before the run.
    explicit AudioRecorder(const std::string& path);

    bool ok() const { return static_cast<bool>(out_); }

    // The speaker does `tick` from virtual time `time` on.
    void speaker(double time, const media::SpeakerTick& tick);

    // Renders up to `endTime`, completes the header and closes the file.
    bool finish(double endTime);

private:
    void renderUpTo(double time);

    std::ofstream out_;
    std::uint64_t samples_ = 0;  // written so far
    int frequency_ = 0;          // 0: silent or off
    double phase_ = 0.0;         // of the square wave, in cycles
};

}  // namespace orsim
