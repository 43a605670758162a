// The sound of a video made on the page: the speaker's sound ticks, which
// come only while sound plays, laid on one tick grid from virtual time 0
// (silent where the speaker was off), made into samples by the speaker's
// voice and handed to the page's audio encoder at every picture, so that
// sound and pictures reach it side by side. A recorded rest is silence.
#pragma once

#include <cstddef>
#include <vector>

#include "media/sound/sound_queue.h"
#include "media/sound/speaker_timeline.h"
#include "media/sound/synth.h"

namespace media::web {

class VideoSound {
public:
    static constexpr int SampleRate = 48000;

    // The speaker does `tick` for one sound tick from virtual time `time`
    // on; a tick that is not active switches it off.
    void speaker(double time, const SpeakerTick& tick);
    // A picture at virtual time `time`: the samples so far go to the page.
    void picture(double time);
    // `samples` of silence for a rest, after the samples so far.
    void rest(std::size_t samples);
    // Silence up to virtual time `time`, then the samples the voice still
    // holds back.
    void finish(double time);

private:
    void pass();

    SquareVoice voice_{SampleRate};
    SpeakerTimeline timeline_{[this](const SpeakerTick& tick) { voice_.addTick(tick, samples_); }};
    bool speakerOn_ = false;
    std::vector<float> samples_;
};

}  // namespace media::web
