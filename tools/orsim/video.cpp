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
      size_(size),
      picture_(static_cast<std::size_t>(media::TextPictureSize.width * media::TextPictureSize.height)),
      scaled_(static_cast<std::size_t>(size.width * size.height)),
      graphics_(media::GraphicsPictureSize, size),
      text_(media::TextPictureSize, size),
      timeline_([this](const media::SpeakerTick& tick) { voice_.addTick(tick, samples_); }) {}

void VideoRecorder::frame(double time) {
    // While the speaker is off no ticks come: the silence is laid down here,
    // so that sound and pictures reach the file side by side.
    if (!speakerOn_) timeline_.silenceUntil(time);
    passSamples();

    media::takeSnapshot(*snapshot_);
    const media::Size size = media::pictureSize(snapshot_->mode);
    const std::span<media::Argb> picture(picture_.data(), static_cast<std::size_t>(size.width * size.height));
    media::composePicture(*snapshot_, picture);
    // Only what changed since the last refresh is scaled and converted again.
    rows_.take(picture, size);
    media::SmoothStretch& stretch = snapshot_->mode == media::DisplayMode::Graphics ? graphics_ : text_;
    changed_.clear();
    for (const media::RowRange& run : rows_.runs(8)) {
        const media::RowRange target = stretch.targetRowsReading(run);
        stretch.drawRows(picture, target, scaled_.data() + target.first * size_.width, size_.width);
        changed_.push_back(target);
    }
    rows_.clear();
    file_.addPicture(std::lround(time * VideoFramesPerSecond) + restPictures_, scaled_, changed_);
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
