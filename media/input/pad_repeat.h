// A pad's directions as the keyboard's arrow keys behave: a press gives its
// key value at once, holding it repeats after a delay at a steady rate. A
// stick becomes a direction through a dead zone and a threshold with
// hysteresis, so a stick resting near the edge does not chatter. Times are
// seconds on any steady clock, passed in.
#pragma once

#include <optional>

namespace media {

struct RepeatTiming {
    double delay = 0.25;     // press to first repeat
    double interval = 0.04;  // between repeats
};

class KeyRepeat {
public:
    explicit KeyRepeat(RepeatTiming timing = {}) : timing_(timing) {}

    // The direction is held or let go at `now`. True when this is a press:
    // its key value is due at once.
    bool hold(bool held, double now);
    bool held() const { return next_.has_value(); }

    // True when a repeat is due by `now`; each call takes at most one, and
    // repeats missed while nobody asked are dropped rather than bunched up.
    bool repeatDue(double now);

    // When the next repeat is due; nothing while the direction is let go.
    std::optional<double> next() const { return next_; }

private:
    RepeatTiming timing_;
    std::optional<double> next_;
};

// One stick axis as a direction: -1, 0 or +1.
class StickDirection {
public:
    // Of the axis' travel (0..1 each way): inside DeadZone the stick counts
    // as centred; of the travel beyond it, a direction is taken at Press and
    // let go again below Release.
    static constexpr double DeadZone = 0.2;
    static constexpr double Press = 0.5;
    static constexpr double Release = 0.3;

    // `value`: the axis' position, -1 (full left or up) to +1.
    int update(double value);
    int direction() const { return direction_; }

private:
    int direction_ = 0;
};

}  // namespace media
