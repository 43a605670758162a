// The headless backend driving small programs through the real media layer:
// when scripted keys arrive, where runs stop, and the sound tick grid.
#include "media/headless/headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "media/media.h"
#include "media/sound/sound_queue.h"
#include "media/time/clock.h"

namespace media::headless {
namespace {

using namespace std::string_literals;
// Expected speaker tick times below are whole multiples of this, so the grid checks do not depend
// on its exact value.
constexpr double Tick = SoundTickSeconds;

// What the program under test saw; programs are plain functions.
struct Seen {
    double time;  // virtual seconds since the run began
    std::string key;
};
// Global because the programs under test are plain functions with nowhere else to put what they
// saw; SetUp clears it before each run.
std::vector<Seen> seen;
// Timed events and the stop times are built as base plus a run-relative time, because the clock is
// not reset between runs.
double base = 0.0;  // the clock when the run began (the clock runs on across runs)

// A negative count polls forever, so the platform's stop rule ends the run. Each pass records the
// run-relative time and the key, then charges secondsBetween of virtual time, so with 0.001 the
// k-th poll sees about (k-1) ms.
void pollRecording(int polls, double secondsBetween) {
    for (int i = 0; polls < 0 || i < polls; ++i) {
        const double time = clock::now() - base;
        seen.push_back({time, pollKey()});
        clock::charge(secondsBetween);
    }
}

KeyEvent pollEvent(std::uint64_t poll, std::string key) { return {KeyEvent::Trigger::Poll, poll, 0.0, std::move(key)}; }
// The clock time is made absolute by adding base; for example 0.010 becomes base + 0.010.
KeyEvent timeEvent(double time, std::string key) { return {KeyEvent::Trigger::Time, 0, base + time, std::move(key)}; }

class Headless : public testing::Test {
protected:
    // Also called by hand inside the loop of UntilTimeAndTheRunawayGuardStopAtTheirTime, so it
    // must stay a full reset of seen, base and the sound state.
    void SetUp() override {
        seen.clear();
        base = clock::now();
        resetSound();
    }
    static std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(s.key);
        return out;
    }
};

TEST_F(Headless, PollKeysEnterJustBeforeTheirPollInFileOrder) {
    HeadlessOptions options;
    options.keys = {pollEvent(5, "\0\x4B"s), pollEvent(3, "a"), pollEvent(3, "b"), pollEvent(5, "\x01")};
    HeadlessPlatform platform(std::move(options));
    const ProgramEnd end = runProgram(platform, [] { pollRecording(8, 0.001); });
    EXPECT_EQ(end.reason, "returned");
    // One key is taken per poll: poll 3 takes "a" and "b" spills to poll 4. Poll 5's two keys land
    // on polls 5 and 6, in the order they were listed, though one was listed first of all.
    EXPECT_EQ(keys(), (std::vector<std::string>{"", "", "a", "b", "\0\x4B"s, "\x01", "", ""}));
    EXPECT_EQ(platform.pollsMade(), 8u);
}

TEST_F(Headless, UntilPollStopsBeforeThatPollTakesAKey) {
    HeadlessOptions options;
    options.keys = {pollEvent(3, "x"), pollEvent(4, "y")};
    options.untilPoll = 4;
    HeadlessPlatform platform(std::move(options));
    const ProgramEnd end = runProgram(platform, [] { pollRecording(-1, 0.001); });
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.reason, "poll");
    // The run stops before poll 4 would run, so only three polls are made and "y" is never seen.
    EXPECT_EQ(platform.pollsMade(), 3u);
    EXPECT_EQ(keys(), (std::vector<std::string>{"", "", "x"}));
}

TEST_F(Headless, TimedKeysEnterWhenTheClockReachesThem) {
    HeadlessOptions options;
    // The events are listed out of time order. They must come out in time order, and the two due
    // at 0.010 must come out in file order.
    options.keys = {timeEvent(0.050, "z"), timeEvent(0.010, "x"), timeEvent(0.010, "y"), timeEvent(0.0, "w")};
    HeadlessPlatform platform(std::move(options));
    runProgram(platform, [] { pollRecording(100, 0.001); });

    std::vector<Seen> taken;
    for (const Seen& s : seen) {
        if (!s.key.empty()) taken.push_back(s);
    }
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].key, "w");  // due at the start: there for the first poll
    EXPECT_EQ(seen.front().key, "w");
    EXPECT_EQ(taken[1].key, "x");
    EXPECT_EQ(taken[2].key, "y");
    EXPECT_EQ(taken[3].key, "z");
    // Each is taken by the first poll at or after its time (polls ~1 ms apart).
    EXPECT_GE(taken[1].time, 0.010);
    // The bound leaves room for about one 1 ms poll gap past the due time.
    EXPECT_LT(taken[1].time, 0.0115);
    EXPECT_GE(taken[3].time, 0.050);
    EXPECT_LT(taken[3].time, 0.0515);
}

TEST_F(Headless, UntilTimeAndTheRunawayGuardStopAtTheirTime) {
    struct Case {
        const char* reason;
        std::optional<double> untilTime;
        double runaway;
    };
    // Only one stop rule is live per case: the runaway guard is a day away in the first case, and
    // untilTime is absent in the second.
    for (const Case& c : {Case{"time", 0.5, 24 * 3600.0}, Case{"runaway", std::nullopt, 0.7}}) {
        SetUp();
        HeadlessOptions options;
        if (c.untilTime) options.untilTime = base + *c.untilTime;
        options.runawaySeconds = base + c.runaway;
        HeadlessPlatform platform(std::move(options));
        const ProgramEnd end = runProgram(platform, [] { pollRecording(-1, 0.003); });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.reason, c.reason);
        const double stop = c.untilTime.value_or(c.runaway);
        // Polls are 3 ms apart and neither 0.5 nor 0.7 is a multiple of 0.003, so this equality
        // shows the clock is stopped at the stop time itself, not at the next poll.
        EXPECT_DOUBLE_EQ(platform.time() - base, stop) << c.reason;
        EXPECT_LT(seen.back().time, stop) << c.reason;
    }
}

// Three one-clock-tick tones in a row: 33 sound ticks each, back to back.
std::vector<double> returnTimes;
// Each playTone return time is recorded. The final one-second charge lets the queued tones play
// out while the program is still running.
void threeTones() {
    returnTimes.clear();
    for (int i = 0; i < 3; ++i) {
        playTone(300, 1.0f);
        returnTimes.push_back(clock::now());
    }
    clock::charge(1.0);
}

TEST_F(Headless, SpeakerIsTickedOnTheSoundTickGridWhileSoundPlays) {
    std::vector<std::pair<double, SpeakerTick>> ticks;
    HeadlessOptions options;
    options.speaker = [&ticks](double time, const SpeakerTick& tick) { ticks.emplace_back(time, tick); };
    HeadlessPlatform platform(std::move(options));
    runProgram(platform, threeTones);

    // 3 tones of 33 ticks each make 99 sounding ticks.
    ASSERT_EQ(ticks.size(), 100u);  // 99 sounding, then the one that finds the queue empty
    // The start is taken back one Tick from the first tick, so tick k is expected at start + (k+1)
    // * Tick.
    const double start = ticks.front().first - Tick;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        EXPECT_NEAR(ticks[k].first, start + static_cast<double>(k + 1) * Tick, 1e-9) << k;
        EXPECT_EQ(ticks[k].second.active, k < 99) << k;
        if (k < 99) {
            EXPECT_EQ(ticks[k].second.frequency, 300) << k;
        }
    }
    // The third call waits until the first tone has one tick left.
    ASSERT_EQ(returnTimes.size(), 3u);
    EXPECT_NEAR(returnTimes[2], start + 33 * Tick, 1e-9);
    // The second call returns before the first tick, so two tones queue without waiting.
    EXPECT_LT(returnTimes[1], start + Tick);
}

TEST_F(Headless, TimeStopInsideAWaitForSoundStopsOnTheFirstTickPastIt) {
    HeadlessOptions options;
    options.untilTime = base + 0.010;
    HeadlessPlatform platform(std::move(options));
    // Because the third call blocks until about 33 ticks in, the 10 ms stop falls inside it.
    const ProgramEnd end = runProgram(platform, threeTones);
    EXPECT_EQ(end.reason, "time");
    EXPECT_TRUE(returnTimes.size() == 2u) << returnTimes.size();  // stopped inside the third call
    EXPECT_GE(platform.time() - base, 0.010);
    // The stop is taken on a sound tick, so it can overshoot 0.010 by less than one Tick.
    EXPECT_LT(platform.time() - base, 0.010 + Tick);
}

TEST_F(Headless, FatalErrorIsRecordedAndEndsTheRun) {
    HeadlessPlatform platform(HeadlessOptions{});
    testing::internal::CaptureStderr();
    // This frequency makes playTone end the program with a fatal error; the captured stderr must
    // carry the message text.
    const ProgramEnd end = runProgram(platform, [] { playTone(36, 1.0f); });
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.reason, "fatal: Illegal function call");
    EXPECT_EQ(platform.fatalMessage(), "Illegal function call");
    EXPECT_NE(report.find("Hit any key to return to system"), std::string::npos);
}

}  // namespace
}  // namespace media::headless
