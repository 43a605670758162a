// When the window presents its next frame: on a steady grid at the
// display's refresh rate, which the time spent drawing does not shift. Where
// the present waits for the refresh (vsync) it lands on the refresh after
// its grid point, one present per refresh; where it does not, the grid
// alone keeps the rate.
#pragma once

namespace media::sdl {

class FrameSchedule {
public:
    // Times in seconds on one monotonic clock.
    FrameSchedule(double period, double start) : period_(period), next_(start) {}

    // The time to take the next frame.
    double next() const { return next_; }

    double period() const { return period_; }

    // The frame due at next() is done (presented or skipped) at `now`.
    void done(double now);

    // A frame was presented ahead of the grid at `now`: the grid starts anew
    // from there.
    void restart(double now) { next_ = now + period_; }

private:
    double period_;
    double next_;
};

}  // namespace media::sdl
