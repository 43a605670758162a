// Windows: the runner is built without FFmpeg's libraries, so it makes no
// videos; every other output is the same as on Linux.
#include "tools/orsim/video_file.h"

namespace orsim {

std::string_view videoUnavailable() {
    return "--video is not available on Windows: make videos with orsim on Linux.";
}

struct VideoFile::Impl {};

VideoFile::VideoFile(std::string, const VideoFormat&, media::Size, int) { throw VideoError(std::string(videoUnavailable())); }

VideoFile::~VideoFile() = default;

void VideoFile::addPicture(std::int64_t, std::span<const media::Argb>, std::span<const media::RowRange>) {}

void VideoFile::addSound(std::span<const float>) {}

void VideoFile::finish() {}

}  // namespace orsim
