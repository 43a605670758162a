#include "media/web/video_sound.h"

#include "media/web/video_page.h"

namespace media::web {

void VideoSound::speaker(double time, const SpeakerTick& tick) {
    timeline_.speaker(time, tick);
    speakerOn_ = tick.active;
}

void VideoSound::picture(double time) {
    // While the speaker is off no ticks come: the silence up to the picture
    // is laid down here.
    if (!speakerOn_) timeline_.silenceUntil(time);
    pass();
}

void VideoSound::rest(std::size_t samples) {
    pass();
    samples_.assign(samples, 0.0f);
    pass();
}

void VideoSound::finish(double time) {
    timeline_.silenceUntil(time);
    voice_.flush(samples_);
    pass();
}

void VideoSound::pass() {
    if (samples_.empty()) return;
    oranger_video_sound(samples_.data(), static_cast<int>(samples_.size()));
    samples_.clear();
}

}  // namespace media::web
