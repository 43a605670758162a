// The kinds of video file --video writes, told apart by the name's ending,
// with the encoders and settings each uses, as data.
#pragma once

#include <span>
#include <string_view>
#include <utility>

namespace orsim {

// An encoder or muxer setting, as FFmpeg's option name and value.
using Setting = std::pair<const char*, const char*>;

struct VideoFormat {
    std::string_view ending;  // ".webm"
    const char* muxer;
    const char* videoEncoder;
    std::span<const Setting> videoSettings;
    const char* audioEncoder;  // nullptr: no sound track
    long audioBitRate;
    std::span<const Setting> muxerSettings;
    // A picture like the one before is written again at its time rather than
    // left to last until the next one (for files that keep no timestamps).
    bool repeatsStillPictures = false;
};

// The format for a file name by its ending (case as given), or nullptr.
const VideoFormat* videoFormatFor(std::string_view path);

// "FILE.webm or FILE.mp4", for messages and --help.
std::string_view videoEndings();

}  // namespace orsim
