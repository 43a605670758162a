#include "tools/orsim/audio.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orsim {

void SpeakerTimeline::silenceUntil(double time) {
    // Each activity of the player has its own tick grid; its ticks go to the
    // nearest tick of the timeline's grid.
    const auto tick = static_cast<std::uint64_t>(std::llround(std::max(0.0, time) / media::SoundTickSeconds));
    for (; ticks_ < tick; ++ticks_) add_(media::SpeakerTick{});
}

void SpeakerTimeline::speaker(double time, const media::SpeakerTick& tick) {
    silenceUntil(time);
    if (!tick.active) return;  // the speaker is off from here on
    add_(tick);
    ++ticks_;
}

AudioRecorder::AudioRecorder(const std::string& path)
    : recorder_(path), timeline_([this](const media::SpeakerTick& tick) { recorder_.add(tick); }) {}

bool AudioRecorder::finish(double endTime) {
    try {
        timeline_.silenceUntil(endTime);
        recorder_.finish();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace orsim
