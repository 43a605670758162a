#include <gtest/gtest.h>

#include "media/sdl/frame_schedule.h"
#include "media/sdl/pacer.h"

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

TEST(FrameSchedule, WithoutVsyncTheGridDoesNotDriftWithDrawingTime) {
    FrameSchedule schedule(Frame, false, 0.0);
    for (int i = 0; i < 600; ++i) {
        const double due = schedule.next();
        EXPECT_NEAR(due, i * Frame, 1e-9);
        if (i % 3 == 0) {
            schedule.skipped(due + 0.0001);
        } else {
            schedule.presented(due + 0.006);  // drawing took 6 ms
        }
    }
}

TEST(FrameSchedule, AfterAStallANewGridStarts) {
    FrameSchedule schedule(Frame, false, 0.0);
    schedule.presented(0.5);
    EXPECT_NEAR(schedule.next(), 0.5 + Frame, 1e-9);
}

TEST(FrameSchedule, WithVsyncTheNextFrameIsTakenShortlyBeforeTheRefresh) {
    FrameSchedule schedule(Frame, true, 0.0);
    schedule.presented(1.0);  // the present returned at the refresh
    EXPECT_GT(schedule.next(), 1.0 + Frame / 2);
    EXPECT_LT(schedule.next(), 1.0 + Frame);
    const double due = schedule.next();
    schedule.skipped(due);
    EXPECT_NEAR(schedule.next(), due + Frame, 1e-9);
}

TEST(FrameSchedule, PresentsWaitForTheRefreshWhenTheyComeAPeriodApart) {
    const double blocking[] = {0.0, Frame, 2 * Frame, 3 * Frame};
    const double immediate[] = {0.0, 0.001, 0.002, 0.003};
    EXPECT_TRUE(presentsWaitForRefresh(blocking, 4, Frame));
    EXPECT_FALSE(presentsWaitForRefresh(immediate, 4, Frame));
    EXPECT_FALSE(presentsWaitForRefresh(blocking, 1, Frame));
}

}  // namespace
}  // namespace media::sdl
