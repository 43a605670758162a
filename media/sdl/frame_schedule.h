// When the window presents its next frame. With vsync the present itself
// waits for the display's refresh, so the next frame is prepared shortly
// before the following one; without it the frames keep a steady grid at the
// refresh rate that the time spent drawing does not shift.
#pragma once

namespace media::sdl {

class FrameSchedule {
public:
    // Times in seconds on one monotonic clock.
    FrameSchedule(double period, bool vsync, double start);

    double period() const { return period_; }
    bool vsync() const { return vsync_; }

    // The time to prepare the next frame.
    double next() const { return next_; }

    // The frame due at next() was presented; the present returned at `end`.
    void presented(double end);
    // The frame due at next() had nothing new to show.
    void skipped(double now);

private:
    void advanceGrid(double now);

    double period_;
    bool vsync_;
    double next_;
};

// Whether presents wait for the refresh, judged from the times at which a
// run of back-to-back presents returned: they do when they come at least
// half a period apart on average.
bool presentsWaitForRefresh(const double* returnTimes, int count, double period);

}  // namespace media::sdl
