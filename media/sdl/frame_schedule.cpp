#include "media/sdl/frame_schedule.h"

namespace media::sdl {

void FrameSchedule::done(double now) {
    next_ += period_;
    if (next_ <= now) {
        // Far behind (the window was blocked): a new grid from now, without
        // a burst of frames to catch up.
        next_ = now + period_;
    }
}

}  // namespace media::sdl
