#include "media/web/video_sound.h"

#include <algorithm>
#include <cmath>

#include "media/web/video_page.h"

namespace media::web {

void VideoSound::silenceUntil(double time) {
    // Each activity of the sound player has a tick grid of its own; its
    // ticks go to the nearest tick of the video's grid.
    const auto tick = static_cast<std::uint64_t>(std::llround(std::max(0.0, time) / SoundTickSeconds));
    for (; ticks_ < tick; ++ticks_) voice_.addTick(SpeakerTick{}, samples_);
}

void VideoSound::speaker(double time, const SpeakerTick& tick) {
    silenceUntil(time);
    speakerOn_ = tick.active;
    if (!tick.active) return;
    voice_.addTick(tick, samples_);
    ++ticks_;
}

void VideoSound::picture(double time) {
    // While the speaker is off no ticks come: the silence up to the picture
    // is laid down here.
    if (!speakerOn_) silenceUntil(time);
    pass();
}

void VideoSound::rest(std::size_t samples) {
    pass();
    samples_.assign(samples, 0.0f);
    pass();
}

void VideoSound::finish(double time) {
    silenceUntil(time);
    voice_.flush(samples_);
    pass();
}

void VideoSound::pass() {
    if (samples_.empty()) return;
    oranger_video_sound(samples_.data(), static_cast<int>(samples_.size()));
    samples_.clear();
}

}  // namespace media::web
