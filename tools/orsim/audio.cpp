#include "tools/orsim/audio.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orsim {

AudioRecorder::AudioRecorder(const std::string& path) : recorder_(path) {}

void AudioRecorder::silenceUntil(double time) {
    // Each activity of the player has its own tick grid; its ticks go to the
    // nearest tick of the file's grid.
    const auto tick = static_cast<std::uint64_t>(std::llround(std::max(0.0, time) / media::SoundTickSeconds));
    for (; ticks_ < tick; ++ticks_) recorder_.add(media::SpeakerTick{});
}

void AudioRecorder::speaker(double time, const media::SpeakerTick& tick) {
    silenceUntil(time);
    if (!tick.active) return;  // the speaker is off from here on
    recorder_.add(tick);
    ++ticks_;
}

bool AudioRecorder::finish(double endTime) {
    try {
        silenceUntil(endTime);
        recorder_.finish();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace orsim
