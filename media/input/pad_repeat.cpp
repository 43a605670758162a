/*
 * Schedules one held direction's repeats, and turns a stick axis into -1, 0 or +1 with hysteresis.
 */
#include "media/input/pad_repeat.h"

#include <algorithm>
#include <cmath>

namespace media {

bool KeyRepeat::hold(bool held, double now) {
    if (!held) {
        next_.reset();
        return false;
    }
    if (next_) return false;
    next_ = now + timing_.delay;
    return true;
}

bool KeyRepeat::repeatDue(double now) {
    if (!next_ || now < *next_) return false;
    *next_ += timing_.interval;
    // Example: with the default timing, a repeat is due at 1.25. Asked at 1.30, the next would be
    // 1.29, which is already past, so it moves to 1.34.
    if (*next_ <= now) *next_ = now + timing_.interval;
    return true;
}

int StickDirection::update(double value) {
    // Example: 0.6 gives a travel of (0.6-0.2)/0.8 = 0.5 and presses; 0.4 gives 0.25 and lets go.
    // A flip to the other side also lets go before the new side can press.
    const double travel = std::clamp((std::fabs(value) - DeadZone) / (1.0 - DeadZone), 0.0, 1.0);
    const int side = value < 0 ? -1 : 1;
    if (travel >= Press) {
        direction_ = side;
    } else if (travel < Release || side != direction_) {
        direction_ = 0;
    }
    return direction_;
}

}  // namespace media
