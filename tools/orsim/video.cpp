#include "tools/orsim/video.h"

#include <cmath>

namespace orsim {

bool videoSizeAllowed(media::Size size) {
    const media::Size screen = media::GraphicsPictureSize;
    const bool fourToThree = size.width * 3 == size.height * 4;
    const bool wholeMultiple = size.width % screen.width == 0 && size.height % screen.height == 0 &&
                               size.width / screen.width == size.height / screen.height;
    return size.width > 0 && size.height > 0 && size.width % 2 == 0 && size.height % 2 == 0 &&
           (fourToThree || wholeMultiple);
}

VideoRecorder::VideoRecorder(const std::string& path, const VideoFormat& format, media::Size size)
    : file_(path, format, size, VideoFramesPerSecond),
      screen_(size),
      timeline_([this](const media::SpeakerTick& tick) { voice_.addTick(tick, samples_); }) {}

void VideoRecorder::frame(double time) {
    // While the speaker is off no ticks come: the silence is laid down here,
    // so that sound and pictures reach the file side by side.
    if (!speakerOn_) timeline_.silenceUntil(time);
    passSamples();

    // Only what changed since the last refresh is stretched and converted
    // again.
    const std::span<const media::RowRange> changed = screen_.update();
    file_.addPicture(std::lround(time * VideoFramesPerSecond) + restPictures_, screen_.pixels(), changed);
}

void VideoRecorder::rest(double seconds) {
    // A rest comes only while nothing sounds, after at least one picture,
    // which lasts on. It takes whole places of the picture grid, so that
    // sound and pictures stay in step.
    passSamples();
    const long pictures = std::lround(seconds * VideoFramesPerSecond);
    restPictures_ += pictures;
    const long samples = pictures * VideoFile::SampleRate / VideoFramesPerSecond;
    file_.addSound(std::vector<float>(static_cast<std::size_t>(samples), 0.0f));
}

void VideoRecorder::speaker(double time, const media::SpeakerTick& tick) {
    timeline_.speaker(time, tick);
    speakerOn_ = tick.active;
}

void VideoRecorder::passSamples() {
    if (samples_.empty()) return;
    file_.addSound(samples_);
    samples_.clear();
}

void VideoRecorder::finish(double endTime) {
    timeline_.silenceUntil(endTime);
    voice_.flush(samples_);
    passSamples();
    file_.finish();
}

}  // namespace orsim
