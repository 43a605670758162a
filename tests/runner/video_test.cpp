// orsim --video: the WebM or MP4 file holds the run's pictures at 60 a
// second, still ones written once, and its sound, each within the codec's
// error of what the runner shows and plays, and a failed write leaves no file
// under the video's name.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "media/screen/compose.h"
#include "media/screen/stretch.h"
#include "tools/orsim/video_file.h"
#include "tools/orsim/video_format.h"
#include "tests/runner/orsim_path.h"
#include "tests/runner/process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::runProcess;
using testing_support::TempDir;
using testing_support::writeFile;
using testing_support::writeGameData;

using testing_support::Orsim;
const std::string Ffmpeg = FFMPEG_PATH;
const std::string Ffprobe = FFPROBE_PATH;
// The picture size orsim is asked for; the size check expects "960,720", and runnerPicture
// stretches the runner's screen to this size before comparing.
constexpr media::Size VideoSize{960, 720};

// Title left at once, announcement left at once, then a little play.
const char* const Keys = "poll 3 space\npoll 4 space\n";
constexpr double RunSeconds = 6.0;

// Runs orsim with `dir` as its working directory, passing `sizeLimit` on as the process's
// file-size limit. The default -1 is passed unchanged; the failed-write test passes 64 KiB so the
// video cannot be written whole.
testing_support::ProcessResult orsim(const fs::path& dir, std::vector<std::string> arguments, long sizeLimit = -1) {
    testing_support::ProcessOptions options;
    options.directory = dir;
    options.fileSizeLimit = sizeLimit;
    // The data and keys options go in front, so every run reads the fixture's game data and key
    // script, whatever the caller asks for after them.
    arguments.insert(arguments.begin(), {"--data", dir.string(), "--keys", (dir / "keys").string()});
    return runProcess(Orsim, arguments, options);
}

// The runner's screen at `seconds`, stretched to the video's size as the
// window stretches it, as RGB bytes.
std::vector<std::uint8_t> runnerPicture(const fs::path& dir, double seconds) {
    const fs::path png = dir / "runner.png";
    // Each call is a fresh run from the start up to `seconds`, with the screen dumped as a PNG at
    // the end.
    EXPECT_EQ(orsim(dir, {"--until-time", std::to_string(seconds), "--dump-png", png.string()}).status, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On a failed read the result is empty, which psnr scores as 0, so the quality check fails
    // instead of passing.
    if (png_image_begin_read_from_file(&image, png.c_str()) == 0) return {};
    image.format = PNG_FORMAT_BGRA;  // in memory as 0xAARRGGBB
    // PNG_IMAGE_SIZE is in bytes and each pixel takes 4, so a 320x200 screen gives 256000 bytes
    // and 64000 pixels.
    std::vector<media::Argb> pixels(PNG_IMAGE_SIZE(image) / 4);
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    const media::Size size{static_cast<int>(image.width), static_cast<int>(image.height)};
    std::vector<media::Argb> stretched(static_cast<std::size_t>(VideoSize.width * VideoSize.height));
    // Rows 0 up to VideoSize.height cover the whole target, and the stride of VideoSize.width
    // packs the rows with no gaps.
    media::SmoothStretch(size, VideoSize).drawRows(pixels, {0, VideoSize.height}, stretched.data(), VideoSize.width);
    std::vector<std::uint8_t> rgb;
    // Alpha is dropped and red, green and blue are kept in that order to match ffmpeg's rgb24
    // output, giving 960*720*3 = 2073600 bytes a picture.
    for (const media::Argb p : stretched) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                               static_cast<std::uint8_t>(p)});
    }
    return rgb;
}

// The video's picture at place `frame` of its 60 a second from its first
// picture (a WebM's start a few milliseconds late, by Opus's delay), wherever
// the picture shown there was written.
std::vector<std::uint8_t> videoPicture(const fs::path& video, int frame) {
    // setpts=PTS-STARTPTS moves the first picture to time 0, and fps=60 repeats whatever picture
    // is on screen into every 1/60 s slot, even one written only once. select then keeps slot
    // `frame`. The comma inside eq is escaped so ffmpeg does not split the filter chain there.
    const std::string filter = "setpts=PTS-STARTPTS,fps=60,select=eq(n\\," + std::to_string(frame) + ")";
    const auto result = runProcess(Ffmpeg, {"-v", "error", "-i", video.string(), "-vf", filter, "-frames:v", "1",
                                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    return {result.out.begin(), result.out.end()};
}

// Peak signal-to-noise ratio over 8-bit channels. It is 0 for different sizes or empty input, and
// 99 for identical pictures. A mean squared error of 1 gives 10*log10(65025), about 48.1 dB; the
// 35 dB threshold allows a mean squared error of about 20.6.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squares += std::pow(double(a[i]) - double(b[i]), 2);
    const double mean = squares / static_cast<double>(a.size());
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// ffprobe prints the entries of one stream (the first video stream by default) as plain CSV, with
// several values one to a line. Trailing newlines are stripped so the result compares directly
// with strings such as "960,720".
std::string probe(const fs::path& video, const std::string& entries, const std::string& stream = "v:0") {
    auto result = runProcess(Ffprobe, {"-v", "error", "-select_streams", stream, "-show_entries", entries, "-of",
                                       "csv=p=0", video.string()});
    while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return result.out;
}

// Samples of the sound, -1..1: the runner's WAV, the video's Opus decoded.
std::vector<float> wavSamples(const std::string& wav) {
    std::vector<float> samples;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                     (static_cast<std::uint8_t>(wav[at + 1]) << 8));
        samples.push_back(static_cast<float>(value) / 32768.0f);
    }
    return samples;
}

// ffmpeg decodes the audio mixed down to one channel at 48 kHz, as raw little-endian floats. The
// integer division drops a partial last float, and the copy relies on the host's float having that
// same layout.
std::vector<float> videoSamples(const fs::path& video) {
    const auto result =
        runProcess(Ffmpeg, {"-v", "error", "-i", video.string(), "-f", "f32le", "-ac", "1", "-ar", "48000", "-"});
    std::vector<float> samples(result.out.size() / sizeof(float));
    std::memcpy(samples.data(), result.out.data(), samples.size() * sizeof(float));
    return samples;
}

// Each test gets a fresh temporary folder holding game data and the plain Keys script; tests that
// need a recorded rest overwrite the keys file.
class Video : public testing::Test {
protected:
    void SetUp() override {
        if (Ffmpeg.empty() || Ffprobe.empty()) GTEST_SKIP() << "ffmpeg and ffprobe are needed to read the video";
        writeGameData(dir_.path(), 0);
        writeFile(dir_.path() / "keys", Keys);
    }
    TempDir dir_;
};

// The virtual time at which the run with `Keys` polls for the `poll`-th time.
double pollTime(const fs::path& dir, int poll) {
    const auto run = orsim(dir, {"--until-poll", std::to_string(poll)});
    const std::size_t at = run.out.find(" time=");
    return at == std::string::npos ? -1 : std::stod(run.out.substr(at + 6));
}

// Sums only over the shorter of the two lengths. Because the noise is the sample-by-sample
// difference, sound that starts early or late counts as noise. Silence in `expected` gives 0.
double soundSignalToNoise(const std::vector<float>& expected, const std::vector<float>& got) {
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        signal += double(expected[i]) * expected[i];
        noise += std::pow(double(got[i]) - expected[i], 2);
    }
    return signal == 0 ? 0 : 10 * std::log10(signal / noise);
}

TEST_F(Video, HoldsTheRunnersPicturesAndSoundWithinTheCodecsErrorAndStillsWrittenOnce) {
    // The player stayed 2 s on the announcement: the rest before poll 4.
    constexpr double Rest = 2.0;
    // A recording header carrying the build's version and the line "rest 4 2.000" makes orsim hold
    // a still picture for 2 s at poll 4. The runner's own virtual time does not include the rest.
    writeFile(dir_.path() / "keys", std::string("# Orbit Ranger recording\n# version ") + ORANGER_VERSION +
                                        "\n# rest 4 2.000\n" + Keys);
    const double restAt = pollTime(dir_.path(), 4);
    ASSERT_GT(restAt, 0.2);
    // The rest must fall inside the run, at least a second before its end.
    ASSERT_LT(restAt, RunSeconds - 1);
    // The rest's frame slot at 60 a second: a rest at 1.25 s is slot 75.
    const int restPlace = static_cast<int>(std::lround(restAt * 60));
    const std::vector<std::uint8_t> announcement = runnerPicture(dir_.path(), restAt);

    struct Case {
        const char* file;
        const char* codecs;
        double soundQuality;  // dB
    };
    // Both containers are checked the same way, each against its own pair of codecs.
    for (const Case c : {Case{"run.webm", "vp9,opus", 12.0}, Case{"run.mp4", "h264,aac", 12.0}}) {
        SCOPED_TRACE(c.file);
        const fs::path video = dir_.path() / c.file;
        // The same run writes the WAV, which is the reference the video's sound is measured
        // against.
        const fs::path wav = dir_.path() / "run.wav";
        const auto run = orsim(dir_.path(), {"--until-time", std::to_string(RunSeconds), "--video", video.string(),
                                             "--audio", wav.string()});
        ASSERT_EQ(run.status, 0) << run.err;

        // Pictures at 60 a second from 0 up to the end, the rest between.
        const int places = static_cast<int>((RunSeconds + Rest) * 60) + 1;
        EXPECT_EQ(probe(video, "stream=codec_name") + "," + probe(video, "stream=codec_name", "a:0"), c.codecs);
        EXPECT_EQ(probe(video, "stream=width,height"), "960,720");
        EXPECT_NEAR(std::stod(probe(video, "format=duration")), places / 60.0, 0.03);
        for (const double seconds : {1.0, 3.5, 5.5}) {
            // A runner time after the rest lies Rest seconds later in the video. If the rest is at
            // 1.25 s, 3.5 s maps to 5.5 s, which is slot 330.
            const double at = seconds < restAt ? seconds : seconds + Rest;
            const double quality =
                psnr(videoPicture(video, static_cast<int>(std::lround(at * 60))), runnerPicture(dir_.path(), seconds));
            EXPECT_GE(quality, 35.0) << "the picture at " << seconds << " s";
            std::printf("%s: the picture at %.1f s: PSNR %.1f dB\n", c.file, seconds, quality);
        }

        // The rest is one picture, shown throughout it.
        std::istringstream written(probe(video, "packet=pts_time"));
        int inRest = 0;
        // Counts packets strictly inside the rest, half a frame in from each end. The still's own
        // packet at restAt and the next picture at restAt + Rest are therefore not counted. The
        // comparison adds as 0 or 1.
        for (double time = 0; written >> time;) inRest += time > restAt + 0.5 / 60 && time < restAt + Rest - 0.5 / 60;
        EXPECT_EQ(inRest, 0) << "pictures written during the rest";
        const auto restStart = videoPicture(video, restPlace);
        // 100 slots is about 1.67 s, still inside the 2 s rest; both calls decode the same written
        // picture, so the bytes must be equal.
        EXPECT_EQ(restStart, videoPicture(video, restPlace + 100)) << "the rest's picture changes";
        EXPECT_GE(psnr(restStart, announcement), 35.0);

        // The sound: the same wave within the codec's error, in step with the
        // WAV, and the rest's silence in its place.
        std::vector<float> expected = wavSamples(testing_support::readFile(wav));
        ASSERT_GT(expected.size(), 48000u);
        // The WAV has no rest in it, so 96000 zero samples go in at the rest's place. That place
        // is restPlace * 800, since 48000/60 = 800 samples a slot; slot 75 puts them at sample
        // 60000.
        expected.insert(expected.begin() + restPlace * 800, static_cast<std::size_t>(Rest * 48000), 0.0f);
        const std::vector<float> got = videoSamples(video);
        // The lengths may differ by 30 ms, which is 1440 samples.
        EXPECT_NEAR(static_cast<double>(got.size()), static_cast<double>(expected.size()), 48000 * 0.03);
        const double snr = soundSignalToNoise(expected, got);
        std::printf("%s: sound's signal to noise %.1f dB\n", c.file, snr);
        EXPECT_GE(snr, c.soundQuality);
    }
}

TEST_F(Video, AFailedWriteEndsWithOneLineAndLeavesNoFile) {
    const fs::path video = dir_.path() / "run.webm";
    const auto run = orsim(dir_.path(), {"--until-time", std::to_string(RunSeconds), "--video", video.string()},
                           64 * 1024);
    // A write failure must end with status 1, nothing on stdout, and exactly one line on stderr,
    // starting with the video's quoted path.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("orsim: cannot write \"" + video.string() + "\": "), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Searching each whole path for "run.webm" also catches a temporary such as run.webm.part.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        EXPECT_EQ(entry.path().string().find("run.webm"), std::string::npos) << entry.path();
    }
}

TEST_F(Video, ARecordedRestIsAStillPictureUpToTheLimit) {
    // The player stayed 5 s on the announcement: the rest before poll 4.
    writeFile(dir_.path() / "keys", std::string("# Orbit Ranger recording\n# version ") + ORANGER_VERSION +
                                        "\n# rest 4 5.000\n" + Keys);
    // Every call rewrites the same rest.webm with the extra limit options and returns its probed
    // duration.
    const auto duration = [this](const std::vector<std::string>& limit) {
        const fs::path video = dir_.path() / "rest.webm";
        std::vector<std::string> arguments{"--until-time", std::to_string(RunSeconds), "--video", video.string()};
        arguments.insert(arguments.end(), limit.begin(), limit.end());
        const auto run = orsim(dir_.path(), arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return std::stod(probe(video, "format=duration"));
    };
    const double byDefault = duration({});
    const double limited = duration({"--video-rest-limit", "1"});
    // This expectation puts the default limit at 3 s of the recorded 5: the run, plus its final
    // 1/60 s slot, plus 3 s.
    EXPECT_NEAR(byDefault, RunSeconds + 1 / 60.0 + 3, 0.05);
    // A limit of 1 s makes the video 3 - 1 = 2 s shorter than the default.
    EXPECT_NEAR(byDefault - limited, 2.0, 0.05);
    EXPECT_NEAR(duration({"--video-rest-limit", "0"}), RunSeconds + 1 / 60.0, 0.05) << "no rest at all";
}

TEST_F(Video, ASettingTheEncodersOrTheMuxerDoNotTakeIsRefusedAndLeavesNoFile) {
    using orsim::Setting;
    constexpr std::array<Setting, 1> Wrong{Setting{"no-such-setting", "1"}};
    constexpr std::array<Setting, 0> None{};
    // Dereferences the lookup for ".webm", so that extension must have a format. Its video
    // settings are reused so that only the muxer's setting is wrong in the second case.
    const orsim::VideoFormat& webm = *orsim::videoFormatFor("v.webm");
    struct Case {
        orsim::VideoFormat format;
        const char* says;
    };
    // The first case puts the unknown setting among the video encoder's settings, and the second
    // among the muxer's. The message has to name whichever one refused it.
    for (const Case& c : {Case{{".webm", "webm", "libvpx-vp9", Wrong, "libopus", 96000, None}, "libvpx-vp9 takes no"},
                          Case{{".webm", "webm", "libvpx-vp9", webm.videoSettings, "libopus", 96000, Wrong},
                               "webm takes no"}}) {
        const fs::path video = dir_.path() / "wrong.webm";
        try {
            // The constructor must throw; reaching the next line means the setting was accepted.
            orsim::VideoFile file(video.string(), c.format, VideoSize, 60);
            ADD_FAILURE() << "taken: " << c.says;
        } catch (const orsim::VideoError& error) {
            EXPECT_EQ(std::string(error.what()), std::string(c.says) + " setting no-such-setting");
        }
        // Neither the ".part" temporary nor the video itself may remain after the refusal.
        EXPECT_FALSE(fs::exists(video.string() + ".part")) << "the temporary file was left";
        EXPECT_FALSE(fs::exists(video));
    }
}

TEST_F(Video, OnlyA4To3OrWholeMultipleSizeIsTaken) {
    struct Case {
        const char* size;
        int status;
    };
    // 640x480 and 1280x800 are taken. 1000x700, 321x200 and "960", which has no height, all end
    // the run with status 2.
    for (const Case c : {Case{"640x480", 0}, Case{"1280x800", 0}, Case{"1000x700", 2}, Case{"321x200", 2},
                         Case{"960", 2}}) {
        const auto run = orsim(dir_.path(), {"--until-time", "0.1", "--video", (dir_.path() / "v.webm").string(),
                                             "--video-size", c.size});
        EXPECT_EQ(run.status, c.status) << c.size << ": " << run.err;
    }
}

}  // namespace
