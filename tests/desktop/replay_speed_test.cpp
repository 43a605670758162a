// A replay at any speed reaches the very end the runner reaches with the
// same recording: the desktop's real-time platform with the game in this
// process (no window), each speed in a process of its own, against orsim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <regex>
#include <string>

#include "game/game.h"
#include "game/state.h"
#include "media/input/key_recording.h"
#include "media/platform.h"
#include "media/screen/display.h"
#include "media/sdl/audio.h"
#include "media/sdl/command_line.h"
#include "media/sdl/desktop_platform.h"
#include "media/sdl/run_recording.h"
#include "media/time/replay_speed.h"
#include "tests/runner/process.h"
#include "tools/orsim/outputs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::readFile;
using testing_support::runProcess;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string Orsim = ORSIM_PATH;

// The title and announcement left at once, the ship moved and a shot fired
// while the first wave flies; recorded by the runner, which stops at poll
// 300 (the title tune included, about ten virtual seconds).
const char* const Keys = "poll 3 space\npoll 4 space\npoll 30 right\npoll 40 right\npoll 60 space\npoll 120 left\n";
constexpr const char* StopPoll = "300";

// The summary line of a run, without its time, which the real-time platform
// counts differently.
std::string summaryWithoutTime(const std::string& line) {
    return std::regex_replace(line, std::regex(" time=[0-9.]+"), "");
}

// The runner's summary: the last line of its output.
std::string lastLine(std::string out) {
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out.substr(out.rfind('\n') + 1);
}

// A recording made by the runner, replayed by the runner and by the desktop's
// platform; gives the desktop's real seconds.
// Each test runs in a process of its own (the game's state is the process's).
class Replay {
public:
    // `restLines` are added to the recording, as a player's rests are.
    explicit Replay(const std::string& restLines = {}) {
        testing_support::writeGameData(dir_.path(), 40);
        writeFile(dir_.path() / "keys", Keys);
        testing_support::ProcessOptions in;
        in.directory = dir_.path();
        const std::string data = dir_.path().string();
        EXPECT_EQ(runProcess(Orsim, {"--data", data, "--keys", (dir_.path() / "keys").string(), "--until-poll",
                                     StopPoll, "--record", recording().string()}, in).status, 0);
        writeFile(recording(), readFile(recording()) + restLines);
        const auto runner =
            runProcess(Orsim, {"--data", data, "--keys", recording().string(), "--dump-screen", screen().string()}, in);
        EXPECT_EQ(runner.status, 0) << runner.err;
        runnerSummary_ = lastLine(runner.out);
    }

    // Replays as `oranger --replay FILE --speed S` does, starting at
    // `speed`; `beforePoll` may change the speed as the speed keys do.
    double desktopReplay(double speed, const std::function<void(media::RealTimePlatform&, std::uint64_t)>& beforePoll) {
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
        media::sdl::DesktopOptions options;
        options.replayPath = recording().string();
        media::sdl::RunRecording replay(options);
        EXPECT_EQ(replay.error(), "");
        const Clock::time_point start = Clock::now();
        media::AudioPlayer audio(start);
        media::sdl::DesktopPlatform platform(audio, start, 1.0 / 60);
        platform.setBeforePoll([&](std::uint64_t n) {
            beforePoll(platform, n);
            replay.beforePoll(n);
            polls_ = n;
        });
        platform.setRecordedRests([&replay](std::uint64_t n) { return replay.restBefore(n); });
        platform.setSpeed(speed);
        end_ = media::runProgram(platform, &game::startUp);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        audio.stop();
        return seconds;
    }

    // The desktop's replay ended where the runner's did: the same summary
    // (a replay's end is the runner's stop at a poll) and the same screen.
    void expectTheRunnersEnd() const {
        orsim::Summary summary;
        summary.polls = polls_;
        summary.state = game::state;
        summary.stop = end_.reason == "replay ended" ? "poll" : end_.reason;
        EXPECT_EQ(summaryWithoutTime(orsim::summaryLine(summary)), summaryWithoutTime(runnerSummary_));
        auto snapshot = std::make_unique<media::DisplaySnapshot>();
        media::takeSnapshot(*snapshot);
        const std::string expected = readFile(screen());
        ASSERT_EQ(expected.size(), snapshot->pixels.size());
        int differing = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) differing += snapshot->pixels[i] != static_cast<std::uint8_t>(expected[i]);
        EXPECT_EQ(differing, 0) << "pixels of the screen at the end that differ from the runner's";
    }

    // The virtual seconds the recorded run lasted.
    double virtualSeconds() const {
        std::smatch time;
        EXPECT_TRUE(std::regex_search(runnerSummary_, time, std::regex(" time=([0-9.]+)")));
        return std::stod(time[1]);
    }

private:
    fs::path recording() const { return dir_.path() / "run.keys"; }
    fs::path screen() const { return dir_.path() / "runner.screen"; }

    TempDir dir_;
    std::string runnerSummary_;
    std::uint64_t polls_ = 0;
    media::ProgramEnd end_;
};

// A speed, and how long the recorded player stayed on the level's
// announcement (a rest before poll 4), which a replay shows divided by its
// speed and not at all at the fastest.
struct SpeedAndRest {
    const char* speed;
    double rest;
};

void PrintTo(const SpeedAndRest& value, std::ostream* out) {
    *out << value.speed << (value.rest > 0 ? " after a rest" : "");
}

class ReplaySpeed : public testing::TestWithParam<SpeedAndRest> {};

TEST_P(ReplaySpeed, ReachesTheRunnersEndWithTheSameScreen) {
    const double speed = *media::parseReplaySpeed(GetParam().speed);
    const double rest = GetParam().rest;
    Replay replay(rest > 0 ? media::recordingRest(4, rest) : std::string{});
    const double seconds = replay.desktopReplay(speed, [](media::RealTimePlatform&, std::uint64_t) {});
    replay.expectTheRunnersEnd();
    const double virtualSeconds = replay.virtualSeconds();
    std::printf("%s, rest %.1f s: %.2f virtual seconds in %.2f s\n", GetParam().speed, rest, virtualSeconds, seconds);
    if (speed == media::MaxReplaySpeed) {
        EXPECT_LT(seconds, virtualSeconds / 8);
    } else {
        // Never ahead of the speed; behind it only as far as a busy machine
        // holds a game in real time back, well short of the next slower
        // speed.
        const double due = (virtualSeconds + rest) / speed;
        EXPECT_GE(seconds, due - 0.15);
        EXPECT_LE(seconds, 1.5 * due + 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, ReplaySpeed,
                         testing::Values(SpeedAndRest{"1", 0}, SpeedAndRest{"4", 0}, SpeedAndRest{"max", 0},
                                         SpeedAndRest{"1", 1.5}, SpeedAndRest{"max", 1.5}));

TEST(ReplaySpeedChanges, TheEndIsTheSameWhenTheSpeedChangesDuringTheTitleTuneAndPlay) {
    // 4 while the title tune plays, the fastest from the announcement on,
    // back to 1 in the middle of play, then 2.
    Replay replay;
    replay.desktopReplay(1, [](media::RealTimePlatform& platform, std::uint64_t n) {
        const std::pair<std::uint64_t, double> changes[] = {{2, 4.0}, {4, media::MaxReplaySpeed}, {100, 1.0}, {200, 2.0}};
        for (const auto& [poll, speed] : changes) {
            if (n == poll) platform.setSpeed(speed);
        }
    });
    replay.expectTheRunnersEnd();
}

}  // namespace
