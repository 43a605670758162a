#include "media/sdl/frame_schedule.h"

namespace media::sdl {

namespace {

// With vsync, the frame is taken this long before the refresh it is meant
// for, enough to draw it.
constexpr double VsyncLeadSeconds = 0.004;

}  // namespace

FrameSchedule::FrameSchedule(double period, bool vsync, double start) : period_(period), vsync_(vsync), next_(start) {}

void FrameSchedule::advanceGrid(double now) {
    next_ += period_;
    if (next_ <= now) {
        // Far behind (the window was blocked): start a new grid from now.
        next_ = now + period_;
    }
}

void FrameSchedule::presented(double end) {
    if (vsync_) {
        next_ = end + period_ - VsyncLeadSeconds;
    } else {
        advanceGrid(end);
    }
}

void FrameSchedule::skipped(double now) { advanceGrid(now); }

bool presentsWaitForRefresh(const double* returnTimes, int count, double period) {
    if (count < 2) return false;
    const double average = (returnTimes[count - 1] - returnTimes[0]) / (count - 1);
    return average >= period / 2;
}

}  // namespace media::sdl
