// The desktop platform's waits against the real clock: they last as long as
// the virtual clock says, and the window's close or a key ends them at once.
#include "media/sdl/desktop_platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "media/input/input.h"
#include "media/media.h"
#include "media/sound/sound_queue.h"
#include "media/time/clock.h"

namespace media::sdl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double FramePeriod = 1.0 / 60;
// How long a released wait may take to end: at once, but the program's
// thread may have to wait for a core on a busy machine.
constexpr auto ReleaseMargin = 2s;

class DesktopPlatformTest : public ::testing::Test {
protected:
    DesktopPlatformTest() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio.emplace(origin);
        platform.emplace(*audio, origin, FramePeriod);
    }

    // Runs `step` on its own thread, as the program thread would, and gives
    // how it ended: nullopt when it returned, else the ProgramEnd.
    template <typename Step>
    std::future<std::optional<ProgramEnd>> onProgramThread(Step step) {
        return std::async(std::launch::async, [step]() -> std::optional<ProgramEnd> {
            try {
                step();
                return std::nullopt;
            } catch (const ProgramEnd& end) {
                return end;
            }
        });
    }

    // Presses keys until `step` ends, for up to ReleaseMargin; whether it
    // ended. On a busy machine the step may begin only after the first of
    // them, which it rightly does not count.
    bool keysEnd(std::future<std::optional<ProgramEnd>>& step) {
        const Clock::time_point from = Clock::now();
        while (step.wait_for(20ms) != std::future_status::ready) {
            if (Clock::now() - from > ReleaseMargin) {
                platform->close();  // the step ends here, and the test with it
                return false;
            }
            platform->keyPressed();
        }
        return true;
    }

    const Clock::time_point origin = Clock::now();
    std::optional<AudioPlayer> audio;
    std::optional<DesktopPlatform> platform;
};

TEST_F(DesktopPlatformTest, AdvanceSleepsUntilRealTimeReachesVirtualTime) {
    platform->advanceTo(0.2);
    const double elapsed = std::chrono::duration<double>(Clock::now() - origin).count();
    EXPECT_GE(elapsed, 0.2);
    EXPECT_LT(elapsed, 0.5);
}

TEST_F(DesktopPlatformTest, CloseEndsALongSleepAtOnceWithStatusZero) {
    auto program = onProgramThread([this] { platform->advanceTo(30.0); });
    ASSERT_EQ(program.wait_for(100ms), std::future_status::timeout);
    const Clock::time_point closed = Clock::now();
    platform->close();
    ASSERT_EQ(program.wait_for(ReleaseMargin), std::future_status::ready);
    EXPECT_LT(Clock::now() - closed, 500ms);
    const std::optional<ProgramEnd> end = program.get();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, 0);
    EXPECT_EQ(end->reason, "closed");
}

TEST_F(DesktopPlatformTest, AKeyEndsASleepSoTheProgramGoesOnAtOnce) {
    platform->keyPressed();  // before the sleep: does not end it
    auto program = onProgramThread([this] { platform->advanceTo(30.0); });
    ASSERT_EQ(program.wait_for(100ms), std::future_status::timeout);
    ASSERT_TRUE(keysEnd(program)) << "keys pressed during the sleep did not end it";
    EXPECT_FALSE(program.get().has_value());
}

TEST_F(DesktopPlatformTest, AfterCloseEveryStepEndsTheProgram) {
    platform->close();
    for (auto step : {+[](DesktopPlatform& p) { p.advanceTo(0.0); }, +[](DesktopPlatform& p) { p.beforePoll(1); },
                      +[](DesktopPlatform& p) { p.waitForSound(0.0, [] { return false; }); }}) {
        EXPECT_THROW(step(*platform), ProgramEnd);
    }
}

TEST_F(DesktopPlatformTest, CloseReleasesASoundWait) {
    auto program = onProgramThread([this] { platform->waitForSound(0.0, [] { return false; }); });
    ASSERT_EQ(program.wait_for(100ms), std::future_status::timeout);
    platform->close();
    // At once on an idle machine; the margin is for a busy one.
    ASSERT_EQ(program.wait_for(ReleaseMargin), std::future_status::ready);
    EXPECT_TRUE(program.get().has_value());
}

TEST_F(DesktopPlatformTest, FatalReportWaitsForAKeyPressedAfterIt) {
    platform->keyPressed();  // before the report: does not count
    auto report = onProgramThread([this] { platform->fatalShown("File not found"); });
    EXPECT_EQ(report.wait_for(150ms), std::future_status::timeout);
    ASSERT_TRUE(keysEnd(report)) << "keys pressed after the report began did not end it";
    EXPECT_FALSE(report.get().has_value()) << "the report returns; the fatal stop ends the program";
}

TEST_F(DesktopPlatformTest, FatalReportAlsoEndsWhenTheWindowCloses) {
    auto report = onProgramThread([this] { platform->fatalShown("Disk full"); });
    ASSERT_EQ(report.wait_for(100ms), std::future_status::timeout);
    platform->close();
    ASSERT_EQ(report.wait_for(ReleaseMargin), std::future_status::ready);
    EXPECT_FALSE(report.get().has_value());
}

// A program of polls and short tones; each poll's virtual time (from the
// program's start) and real time are kept.
struct Poll {
    double virtualTime;
    Clock::time_point real;
};
std::vector<Poll> polls;
std::atomic<int> pollCount{0};

void pollsBetweenTones() {
    resetSound();
    const double start = clock::now();
    for (int i = 0; i < 24; ++i) {
        pollKey();
        polls.push_back({clock::now() - start, Clock::now()});
        ++pollCount;
        playTone(200 + 40 * i, 0.5f);  // 11 sound ticks, some 19 ms
    }
    platform().waitForSound(clock::now(), [] { return !soundActive(); });
}

// The virtual clock goes on from the run before: the real time at which
// its 0 lies, for a platform that takes the program on from here.
Clock::time_point virtualOrigin() {
    return Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clock::now()));
}

// The player without a device ticks on the real-time grid itself, so two
// runs differ by no more than the scheduling of threads.
std::vector<Poll> runPolls(const std::function<void(DesktopPlatform&)>& meanwhile) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    polls.clear();
    pollCount = 0;
    const Clock::time_point origin = virtualOrigin();
    AudioPlayer audio(origin);
    DesktopPlatform platform(audio, origin, FramePeriod);
    ProgramThread program(platform, &pollsBetweenTones);
    meanwhile(platform);
    EXPECT_EQ(program.join().reason, "returned");
    return polls;
}

TEST_F(DesktopPlatformTest, APausedRunPollsAtTheSameVirtualTimesAsAnUnpausedOne) {
    platform.reset();  // one audio device at a time
    audio.reset();
    const std::vector<Poll> straight = runPolls([](DesktopPlatform&) {});
    ASSERT_EQ(straight.size(), 24u);

    const std::vector<Poll> paused = runPolls([](DesktopPlatform& p) {
        std::this_thread::sleep_for(150ms);
        p.setPaused(true);
        std::this_thread::sleep_for(50ms);  // a step under way when the pause came ends
        const int before = pollCount;
        const double frozenAt = clock::now();
        const bool sounding = soundActive();
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(pollCount, before) << "polls went on in the pause";
        EXPECT_EQ(clock::now(), frozenAt) << "the virtual clock moved in the pause";
        EXPECT_EQ(soundActive(), sounding) << "the tone must wait for the end of the pause";
        p.setPaused(false);
    });
    ASSERT_EQ(paused.size(), straight.size());
    for (std::size_t i = 0; i < paused.size(); ++i) {
        // A sound wait ends at the real time the player got there, so the
        // threads' scheduling shifts it a little; the pause must not count.
        EXPECT_NEAR(paused[i].virtualTime, straight[i].virtualTime, 0.1) << "poll " << i;
    }
    const auto length = [](const std::vector<Poll>& run) {
        return std::chrono::duration<double>(run.back().real - run.front().real).count();
    };
    EXPECT_NEAR(length(paused) - length(straight), 0.55, 0.1) << "the pause adds its own length, nothing more";
}

// Key waits as the game's are: nothing but polls, or a poll and one more
// step of the game's each time round. The virtual times at which the wait
// began, made its last step and read the key are kept.
std::atomic<double> waitBegan{0};
std::atomic<double> lastStep{0};
std::atomic<double> keyReadAt{0};

void beginWait() {
    while (!pollKey().empty()) {
    }
    setGraphicsMode();
    waitBegan = clock::now();
}

void onlyPolling() {
    beginWait();
    while (pollKey().empty()) {
    }
    keyReadAt = clock::now();
}

void pollingAndDrawing() {
    beginWait();
    while (pollKey().empty()) {
        setPixel(0, 0, 1);
        lastStep = clock::now();
    }
    keyReadAt = clock::now();
}

TEST_F(DesktopPlatformTest, AKeyWaitThatOnlyPollsRestsUntilAKeyAndTheRestDoesNotCount) {
    struct Case {
        const char* name;
        void (*program)();
        bool rests;
    };
    platform.reset();  // one audio device at a time
    audio.reset();
    for (const Case& c : {Case{"only polling", &onlyPolling, true}, Case{"drawing too", &pollingAndDrawing, false}}) {
        SCOPED_TRACE(c.name);
        waitBegan = lastStep = keyReadAt = 0;
        const Clock::time_point origin = virtualOrigin();
        AudioPlayer player(origin);
        DesktopPlatform waiting(player, origin, FramePeriod);
        ProgramThread program(waiting, c.program);
        // A wait that only polls rests after a tenth of a second of polls; one
        // that draws goes on counting game time. A busy machine may take a
        // while to get to either (a starved program falls behind real time).
        const auto arrived = [&] { return c.rests ? waiting.resting() : lastStep - waitBegan > 0.6; };
        const Clock::time_point limit = Clock::now() + 5s;
        while (Clock::now() < limit && !arrived()) std::this_thread::sleep_for(10ms);
        const std::uint64_t polls = keyPollsMade();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(waiting.resting(), c.rests);
        EXPECT_EQ(keyPollsMade() == polls, c.rests) << "whether the polls stopped";
        pushKey("x");
        waiting.keyPressed();
        EXPECT_EQ(program.join().reason, "returned");
        const double waited = keyReadAt - waitBegan;
        if (c.rests) {
            EXPECT_LT(waited, 0.3) << "the rest counted as time in the game";
        } else {
            // The wait counted in the game as it went by (a rest would have
            // stopped it at about 0.1 s).
            EXPECT_GT(waited, 0.6);
        }
    }
}

TEST_F(DesktopPlatformTest, ARestIsNotedWithThePollItCameBeforeAndItsRealLength) {
    platform.reset();  // one audio device at a time
    audio.reset();
    std::vector<std::pair<std::uint64_t, double>> noted;
    setRestObserver([&noted](std::uint64_t poll, double seconds) { noted.emplace_back(poll, seconds); });
    const Clock::time_point origin = virtualOrigin();
    AudioPlayer player(origin);
    DesktopPlatform waiting(player, origin, FramePeriod);
    ProgramThread program(waiting, &onlyPolling);
    for (const Clock::time_point limit = Clock::now() + 5s; Clock::now() < limit && !waiting.resting();) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(waiting.resting());
    const std::uint64_t restingBefore = keyPollsMade() + 1;
    std::this_thread::sleep_for(400ms);
    pushKey("x");
    waiting.keyPressed();
    EXPECT_EQ(program.join().reason, "returned");
    setRestObserver(nullptr);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].first, restingBefore);
    EXPECT_GE(noted[0].second, 0.4);
    EXPECT_LT(noted[0].second, 1.5);
}

// A replay's poll loop: the recording's key comes before poll 5, after a
// recorded rest of 0.6 s.
constexpr std::uint64_t RestedPoll = 5;
constexpr double RecordedRest = 0.6;

TEST_F(DesktopPlatformTest, AReplayRestsAsRecordedDividedByItsSpeedAndTheRestDoesNotCount) {
    struct Case {
        double speed;
        double realSeconds;  // how long the rest should take
    };
    platform.reset();  // one audio device at a time
    audio.reset();
    for (const Case c : {Case{1, 0.6}, Case{2, 0.3}, Case{std::numeric_limits<double>::infinity(), 0}}) {
        SCOPED_TRACE(c.speed);
        waitBegan = keyReadAt = 0;
        const Clock::time_point origin = virtualOrigin();
        AudioPlayer player(origin);
        DesktopPlatform replaying(player, origin, FramePeriod);
        const std::uint64_t first = keyPollsMade();
        replaying.setBeforePoll([first](std::uint64_t n) {
            if (n == first + RestedPoll) pushScriptedKey("x");
        });
        replaying.setRecordedRests([first](std::uint64_t n) { return n == first + RestedPoll ? RecordedRest : 0.0; });
        replaying.setSpeed(c.speed);
        const Clock::time_point started = Clock::now();
        ProgramThread program(replaying, &onlyPolling);
        EXPECT_EQ(program.join().reason, "returned");
        const double real = std::chrono::duration<double>(Clock::now() - started).count();
        EXPECT_GE(real, c.realSeconds);
        EXPECT_LT(real, c.realSeconds + 0.25);
        EXPECT_LT(keyReadAt - waitBegan, 0.1) << "the rest counted as time in the game";
    }
}

TEST_F(DesktopPlatformTest, ClosingWhilePausedEndsTheProgram) {
    platform->setPaused(true);
    auto program = onProgramThread([this] { platform->beforePoll(1); });
    ASSERT_EQ(program.wait_for(100ms), std::future_status::timeout) << "a poll waits for the end of the pause";
    platform->close();
    ASSERT_EQ(program.wait_for(ReleaseMargin), std::future_status::ready);
    ASSERT_TRUE(program.get().has_value());
}

}  // namespace
}  // namespace media::sdl
