#include <gtest/gtest.h>

#include "media/sdl/frame_schedule.h"
#include "media/time/pacer.h"

namespace media::sdl {
namespace {

constexpr double Frame = 1.0 / 60;

TEST(Pacer, SleepsWhileAheadAndGoesOnFromWhereItFellBehind) {
    Pacer pacer(Frame, 0.001);
    pacer.start(10.0);  // virtual 0 is real 10 s

    EXPECT_NEAR(pacer.sleepFor(0.5, 10.2), 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(pacer.sleepFor(0.5, 10.5), 0.0);
    EXPECT_DOUBLE_EQ(pacer.sleepFor(0.5004, 10.5), 0.0) << "short leads add up first";
    EXPECT_NEAR(pacer.sleepFor(0.502, 10.5), 0.002, 1e-9);

    // Behind by less than a frame: no sleep, the reference stays, and the
    // program catches up by itself.
    EXPECT_DOUBLE_EQ(pacer.sleepFor(1.0, 11.01), 0.0);
    EXPECT_NEAR(pacer.virtualTimeAt(11.01), 1.01, 1e-9);

    // Behind by half a second (a stall): no rushing afterwards, the program
    // goes on at the normal pace from here.
    EXPECT_DOUBLE_EQ(pacer.sleepFor(1.0, 11.5), 0.0);
    EXPECT_NEAR(pacer.virtualTimeAt(11.5), 1.0, 1e-9);
    EXPECT_NEAR(pacer.sleepFor(1.1, 11.5), 0.1, 1e-9);
}

TEST(FrameSchedule, TheGridDoesNotDriftWithDrawingTime) {
    FrameSchedule schedule(Frame, 0.0);
    for (int i = 0; i < 600; ++i) {
        const double due = schedule.next();
        ASSERT_NEAR(due, i * Frame, 1e-9);
        schedule.done(due + (i % 3 == 0 ? 0.0001 : 0.012));  // some frames take 12 ms to draw
    }
}

TEST(FrameSchedule, AfterAStallANewGridStartsWithoutABurst) {
    FrameSchedule schedule(Frame, 0.0);
    schedule.done(0.5);
    EXPECT_NEAR(schedule.next(), 0.5 + Frame, 1e-9);
    schedule.done(0.5 + Frame + 0.001);
    EXPECT_NEAR(schedule.next(), 0.5 + 2 * Frame, 1e-9);
}

}  // namespace
}  // namespace media::sdl
