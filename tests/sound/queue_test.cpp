// playTone and the queue: lengths, the busy wait's return points, the
// capacity, the stop on a zero duration and the fatal errors.
#include <gtest/gtest.h>

#include <vector>

#include "media/media.h"
#include "sound_harness.h"

namespace {

using media::SoundEntry;
using soundtest::heard;
using soundtest::runSound;
using soundtest::ticksNow;
using soundtest::Tone;

bool isIllegalFunctionCall(const media::ProgramEnd& end) {
    return end.status == 1 && end.reason == "fatal: Illegal function call";
}

TEST(PlayTone, LengthInSoundTicks) {
    struct Case {
        float duration;
        int ticks;  // 0: no sound at all
    };
    // 0.75 x 22 = 16.5 units rounds to the even 16.
    for (const Case c : {Case{1.0f, 33}, {0.1f, 3}, {0.05f, 1}, {0.04f, 1}, {0.03f, 1}, {0.01f, 0},
                         {0.75f, 24}, {100.0f, 3300}}) {
        SCOPED_TRACE(c.duration);
        long returnedAt = -1;
        const auto run = runSound([&] {
            media::playTone(440, c.duration);
            returnedAt = ticksNow();
        });
        EXPECT_EQ(run.end.reason, "returned");
        EXPECT_EQ(returnedAt, 0);  // a lone tone never waits
        EXPECT_EQ(heard(run), std::vector<int>(c.ticks, 440));
        EXPECT_EQ(run.starts, c.ticks > 0 ? 1 : 0);
    }
}

TEST(PlayTone, SeriesRunsOneToneAheadOfTheSpeaker) {
    std::vector<long> returns;
    const auto run = runSound([&] {
        for (int i = 0; i < 3; ++i) {
            media::playTone(300, 1);
            returns.push_back(ticksNow());
        }
    });
    // The first tone starts on tick 1; the third call returns when it has
    // one tick left, 32 ticks later.
    EXPECT_EQ(returns, (std::vector<long>{0, 0, 33}));
    EXPECT_EQ(heard(run), std::vector<int>(99, 300));
    EXPECT_EQ(run.ticks.front().index, 1);
    EXPECT_EQ(run.starts, 1);
}

TEST(PlayTone, OneTickTonesWaitOnlyWhenTwoAreWaiting) {
    std::vector<long> returns;
    runSound([&] {
        for (int i = 0; i < 5; ++i) {
            media::playTone(1000, 0.03f);
            returns.push_back(ticksNow());
        }
    });
    EXPECT_EQ(returns, (std::vector<long>{0, 0, 1, 2, 3}));
}

TEST(PlayTone, FrequencyZeroIsASilentTone) {
    const auto run = runSound([] {
        media::playTone(0, 0.1f);
        media::playTone(37, 0.1f);
    });
    EXPECT_EQ(heard(run), (std::vector<int>{0, 0, 0, 37, 37, 37}));
    EXPECT_EQ(run.queued.front().kind, Tone);
}

TEST(PlayTone, ZeroDurationStopsAllSoundAtOnce) {
    long returnedAt = -1;
    const auto run = runSound([&] {
        media::playTone(440, 1);
        media::playTone(440, 1);
        media::playTone(440, 1);  // waits 33 ticks
        media::playTone(440, 0);
        returnedAt = ticksNow();
        EXPECT_FALSE(media::soundActive());
        media::playTone(880, 0.1f);  // sound starts again afterwards
    });
    EXPECT_EQ(returnedAt, 33);
    EXPECT_EQ(run.stops, 1);
    std::vector<int> expected(33, 440);
    expected.insert(expected.end(), 3, 880);
    EXPECT_EQ(heard(run), expected);
    EXPECT_EQ(run.starts, 2);
}

TEST(PlayTone, BackgroundModeDoesNotWaitForABusyQueue) {
    std::vector<long> returns;
    const auto run = runSound([&] {
        media::playMusic("MB");
        for (int i = 0; i < 4; ++i) {
            media::playTone(300, 1);
            returns.push_back(ticksNow());
        }
    });
    EXPECT_EQ(returns, (std::vector<long>{0, 0, 0, 0}));
    EXPECT_EQ(heard(run), std::vector<int>(132, 300));
}

TEST(PlayTone, FullQueueWaitsForRoom) {
    // In background mode only the capacity of 38 holds the calls back.
    std::vector<long> returns;
    const auto run = runSound([&] {
        media::playMusic("MB");
        for (int i = 0; i < 40; ++i) {
            media::playTone(100 + i, 0.1f);
            returns.push_back(ticksNow());
        }
    });
    EXPECT_EQ(returns[37], 0);
    EXPECT_EQ(returns[38], 1);  // the first tone was taken on tick 1
    EXPECT_EQ(returns[39], 4);
    const auto frequencies = heard(run);
    ASSERT_EQ(frequencies.size(), 120u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(frequencies[3 * i], 100 + i);
}

TEST(PlayTone, IllegalArgumentsStopTheProgram) {
    struct Case {
        int frequency;
        float duration;
    };
    for (const Case c : {Case{36, 1}, {1, 1}, {-1, 1}, {40000, 1}, {440, -1}, {440, -0.01f},
                         {440, 65535.5f}, {440, 70000}}) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.duration);
        const auto run = runSound([&] { media::playTone(c.frequency, c.duration); });
        EXPECT_TRUE(isIllegalFunctionCall(run.end)) << run.end.reason;
        EXPECT_TRUE(run.queued.empty());
    }
}

TEST(PlayTone, LongestDurationsAreCapped) {
    // 65535 clock ticks would be 1441770 units; the entry keeps at most 65535
    // sound ticks.
    const auto run = runSound([] {
        media::playTone(440, 65535.4f);
        media::playTone(440, 0);
    });
    EXPECT_EQ(run.end.reason, "returned");
    ASSERT_EQ(run.queued.size(), 1u);
    EXPECT_EQ(run.queued[0].ticks, 65535u);
}

}  // namespace
