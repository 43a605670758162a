#include "tools/orsim/video_format.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orsim {

namespace {

// VP9 in its real-time mode at its fastest: the game's flat colours keep
// well at this quality even so, and the encoder sets the video's speed.
constexpr std::array WebmVideo{Setting{"deadline", "realtime"}, Setting{"cpu-used", "8"}, Setting{"crf", "18"},
                               Setting{"row-mt", "1"}, Setting{"tile-columns", "2"}};

// H.264 at x264's fastest preset, which also keeps to the constrained
// baseline profile every phone plays.
constexpr std::array Mp4Video{Setting{"preset", "ultrafast"}, Setting{"crf", "20"}};
// The index goes first, so that a player starts before the whole file came.
constexpr std::array Mp4Muxer{Setting{"movflags", "+faststart"}};

constexpr std::array Formats{
    VideoFormat{".webm", "webm", "libvpx-vp9", WebmVideo, "libopus", 96000, {}},
    VideoFormat{".mp4", "mp4", "libx264", Mp4Video, "aac", 128000, Mp4Muxer},
};

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    return text.size() > ending.size() &&
           std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

const VideoFormat* videoFormatFor(std::string_view path) {
    for (const VideoFormat& format : Formats) {
        if (endsWithIgnoringCase(path, format.ending)) return &format;
    }
    return nullptr;
}

std::string_view videoEndings() { return "FILE.webm or FILE.mp4"; }

}  // namespace orsim
