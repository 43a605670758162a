// The keyboard buffer, the random sequence and the virtual clock's costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "media/input/input.h"
#include "media/input/key_buffer.h"
#include "media/media.h"
#include "media/random.h"
#include "media/time/clock.h"
#include "test_program.h"

namespace {

const std::string LeftArrow("\0K", 2);  // code 0, scan code 75

// Polls until an empty string comes back.
void drainKeys() {
    while (!media::pollKey().empty()) {
    }
}

TEST(Keyboard, PollReturnsKeysInTypedOrderThenNothing) {
    mediatest::run([] {
        drainKeys();
        EXPECT_EQ(media::pollKey(), "");
        ASSERT_TRUE(media::pushKey("a"));
        ASSERT_TRUE(media::pushKey(LeftArrow));
        EXPECT_EQ(media::pollKey(), "a");
        const std::string arrow = media::pollKey();
        ASSERT_EQ(arrow.size(), 2u);
        EXPECT_EQ(arrow[0], '\0');
        EXPECT_EQ(arrow[1], 75);
        EXPECT_EQ(media::pollKey(), "");
    });
}

TEST(Keyboard, HoldsFifteenKeysAndDropsTheRest) {
    media::KeyBuffer buffer;
    // Fifteen keys fill the buffer; the sixteenth is refused without losing any earlier key.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(buffer.push(std::string(1, static_cast<char>('a' + i))));
    EXPECT_FALSE(buffer.push("z"));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(buffer.take(), std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(buffer.take(), "");
    // Room again after reading.
    EXPECT_TRUE(buffer.push("z"));
    // Only key values of one or two characters enter.
    EXPECT_FALSE(buffer.push(""));
    // Three characters, like an empty key, are refused.
    EXPECT_FALSE(buffer.push("abc"));
    EXPECT_EQ(buffer.take(), "z");
    EXPECT_EQ(buffer.take(), "");
}

TEST(Keyboard, TellsThePlatformTheNumberOfEachPollBeforeTakingAKey) {
    mediatest::TestPlatform platform;
    mediatest::run(
        [] {
            drainKeys();
            media::pushKey(" ");
            EXPECT_EQ(media::pollKey(), " ");
            media::pollKey();
        },
        platform);
    // Draining makes at least one poll, and two more follow, so at least three numbers are
    // recorded, each one more than the last.
    ASSERT_GE(platform.polls.size(), 3u);
    for (std::size_t i = 1; i < platform.polls.size(); ++i) EXPECT_EQ(platform.polls[i], platform.polls[i - 1] + 1);
}

TEST(Random, StartsFromTheFixedStateAndGivesTheKnownValues) {
    media::RandomSequence sequence;
    EXPECT_EQ(sequence.state(), 327680u);
    const float first = sequence.next();
    EXPECT_EQ(sequence.state(), 11837123u);
    // A draw is the new state divided by 2^24, which keeps every value below 1.
    EXPECT_EQ(first, 11837123.0f / 16777216.0f);
    const std::vector<double> following = {0.5334240, 0.5795186, 0.2895625, 0.3019480};
    EXPECT_NEAR(first, 0.7055475, 5e-8);
    for (const double expected : following) EXPECT_NEAR(sequence.next(), expected, 5e-8);
}

TEST(Random, HasTheFullPeriodAndStaysBelowOne) {
    media::RandomSequence sequence;
    std::uint32_t steps = 0;
    float largest = 0.0f;
    do {
        largest = std::max(largest, sequence.next());
        ++steps;
    } while (sequence.state() != media::RandomSequence::StartState && steps <= (1u << 24));
    // Exactly 2^24 steps means every state is visited once, so the largest draw is (2^24 - 1) /
    // 2^24.
    EXPECT_EQ(steps, 1u << 24);
    EXPECT_EQ(largest, 16777215.0f / 16777216.0f);
}

TEST(Random, IsOneSequenceForTheWholeRun) {
    mediatest::run([&] {
        // The global sequence is somewhere along the same cycle: find it and
        // check that the next draws follow on.
        const float a = media::nextRandom();
        // The first match along a fresh sequence gives the position of the shared one; the
        // following draws must then agree.
        media::RandomSequence follower;
        while (follower.next() != a) {
        }
        for (int i = 0; i < 5; ++i) EXPECT_EQ(media::nextRandom(), follower.next());
    });
}

// Measures how far the virtual clock moved during the work, inside a run of its own.
double costOf(const std::function<void()>& work) {
    double cost = 0.0;
    mediatest::run([&] {
        const double start = media::clock::now();
        work();
        cost = media::clock::now() - start;
    });
    return cost;
}

TEST(Pacing, DelaysGrowInProportionToTheirLimit) {
    const double d100 = costOf([] { media::delayLoop(100); });
    const double d630 = costOf([] { media::delayLoop(630); });
    const double d7200 = costOf([] { media::delayLoop(7200); });
    // Differences cancel any fixed cost: 630 - 100 = 530 counts at 0.5 ms each is 0.265 s.
    EXPECT_NEAR(d630 - d100, 530 * 0.5e-3, 1e-9);
    EXPECT_NEAR(d7200 - d100, 7100 * 0.5e-3, 1e-9);
}

TEST(Pacing, AMainTickCostsAboutEightMilliseconds) {
    mediatest::run([] {
        mediatest::freshGraphics();
        for (const int k : {0, 10}) {  // 40x40 frames: 320 bits by 40 rows
            const auto bytes = media::frameStoreFrom(k);
            // The headers are set in an earlier run; the timed run below reads the same frames.
            bytes[0] = 320 & 0xFF, bytes[1] = 320 >> 8, bytes[2] = 40, bytes[3] = 0;
        }
        drainKeys();
    });
    const double tick = costOf([] {
        media::putFrame(10, 100, 40);           // the alien
        media::putFrame(0, 140, 159);           // the ship
        media::fillBox(135, 159, 139, 168, 0);  // its two flanks, 50 pixels each
        media::fillBox(180, 159, 184, 168, 0);
        media::pollKey();
    });
    // A tick must cost 8 ms within 0.5 ms; 279 ticks at 8 ms give about 2.23 s, within 0.15 of
    // 2.2.
    EXPECT_NEAR(tick, 0.008, 0.0005);
    EXPECT_NEAR(279 * tick, 2.2, 0.15);  // the fly-by
}

}  // namespace
