#include "media/sound/speaker_timeline.h"

#include <algorithm>
#include <cmath>

namespace media {

void SpeakerTimeline::silenceUntil(double time) {
    // Each activity of the player has its own tick grid; its ticks go to the
    // nearest tick of the timeline's grid.
    const auto tick = static_cast<std::uint64_t>(std::llround(std::max(0.0, time) / SoundTickSeconds));
    for (; ticks_ < tick; ++ticks_) add_(SpeakerTick{});
}

void SpeakerTimeline::speaker(double time, const SpeakerTick& tick) {
    silenceUntil(time);
    if (!tick.active) return;  // the speaker is off from here on
    add_(tick);
    ++ticks_;
}

}  // namespace media
