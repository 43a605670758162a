// The --video output: the screen at every display refresh of virtual time,
// scaled the way the window scales it, with the speaker's sound.
#pragma once

#include <string>
#include <vector>

#include "media/screen/layout.h"
#include "media/screen/stretched_screen.h"
#include "media/sound/sound_queue.h"
#include "media/sound/synth.h"
#include "tools/orsim/audio.h"
#include "tools/orsim/video_file.h"
#include "tools/orsim/video_format.h"

namespace orsim {

inline constexpr media::Size DefaultVideoSize{960, 720};
inline constexpr int VideoFramesPerSecond = 60;
// The longest still picture a recorded rest becomes, by default.
inline constexpr double DefaultVideoRestLimit = 3.0;

// Whether a --video-size is one the video can have: 4:3, or a whole multiple
// of the graphics screen; both sides even, as the encoder needs.
bool videoSizeAllowed(media::Size size);

class VideoRecorder {
public:
    // Creates the file; throws VideoError.
    VideoRecorder(const std::string& path, const VideoFormat& format, media::Size size);

    // A display refresh at virtual time `time`: the screen as it stands.
    void frame(double time);
    // A rest of the recorded run: the picture as it stands and silence for
    // `seconds` of the video, between two moments of virtual time.
    void rest(double seconds);
    // The speaker does `tick` for one sound tick from virtual time `time` on.
    void speaker(double time, const media::SpeakerTick& tick);

    // Sound up to `endTime`, then the file is completed and named; throws
    // VideoError.
    void finish(double endTime);

private:
    void passSamples();

    VideoFile file_;
    media::StretchedScreen screen_;
    media::SquareVoice voice_{VideoFile::SampleRate};
    media::SpeakerTimeline timeline_;
    bool speakerOn_ = false;
    long restPictures_ = 0;  // places of the picture grid taken by rests
    std::vector<float> samples_;
};

}  // namespace orsim
