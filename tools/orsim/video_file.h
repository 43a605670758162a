// A video file written with FFmpeg's libraries in one of the VideoFormats:
// pictures on a grid of a fixed rate, each written only when it differs from
// the one before (a still picture lasts until the next one), and mono sound
// at 48000 Hz. It is written under a temporary name beside the final one and
// takes the final name only once complete, so that a failed or interrupted
// run leaves no half-written file under that name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "media/screen/compose.h"
#include "media/screen/layout.h"
#include "tools/orsim/video_format.h"

namespace orsim {

// What went wrong, in one line ("cannot write \"run.webm\": No space left on
// device").
class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why this build makes no videos, as a line for the user; empty where it
// makes them.
std::string_view videoUnavailable();

class VideoFile {
public:
    static constexpr int SampleRate = 48000;

    // Creates the temporary file and sets up both encoders; throws VideoError.
    VideoFile(std::string path, const VideoFormat& format, media::Size size, int framesPerSecond);
    // Without finish() the temporary file is removed.
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // The picture at place `at` of the grid (after the last one's):
    // size.width x size.height pixels, row by row, of which only `changed`
    // differ from the last picture (all of them for the first).
    void addPicture(std::int64_t at, std::span<const media::Argb> pixels, std::span<const media::RowRange> changed);
    // The next sound samples, -1..1.
    void addSound(std::span<const float> samples);

    // Encodes what is held back (a still picture at the end is written again
    // at its last place, so that the pictures last as long as the run),
    // completes the file and gives it its name; throws VideoError.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orsim
