// The pictures orsim --video encodes, every one of them at 60 a second and
// uncompressed (raw YUV 4:2:0 at 960x720), so that FFmpeg's own command line
// can encode the very same pictures beside orsim (see video_speed).
//   video_frames DATA_DIR KEY_SCRIPT OUT.yuv
// prints the number of pictures written.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "game/game.h"
#include "media/headless/headless.h"
#include "media/input/key_recording.h"
#include "media/platform.h"
#include "tools/orsim/video.h"

namespace {

constexpr std::array<orsim::Setting, 0> NoSettings{};
// Every picture written, with no timestamps and no sound.
constexpr orsim::VideoFormat RawPictures{".yuv", "rawvideo", "rawvideo", NoSettings, nullptr, 0, NoSettings, true};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: video_frames DATA_DIR KEY_SCRIPT OUT.yuv\n";
        return 2;
    }
    std::ifstream keys(argv[2]);
    std::stringstream script;
    script << keys.rdbuf();
    media::headless::HeadlessOptions run;
    run.keys = media::parseRecording(script.str()).events;

    // Absolute, as the run goes on in DATA_DIR.
    orsim::VideoRecorder video(std::filesystem::absolute(argv[3]), RawPictures, orsim::DefaultVideoSize);
    long pictures = 0;
    run.frames = [&video, &pictures](double time) {
        video.frame(time);
        ++pictures;
    };
    run.framePeriod = 1.0 / orsim::VideoFramesPerSecond;
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    media::headless::HeadlessPlatform platform(std::move(run));
    media::runProgram(platform, &game::startUp);
    video.finish(platform.time());
    std::cout << pictures << '\n';
}
