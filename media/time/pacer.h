// Keeps the program's virtual clock in step with real time: the program
// sleeps while it is ahead; when it has fallen behind by more than a frame
// (a slow machine, a stall), the reference moves so that it goes on at the
// normal pace instead of rushing to catch up.
#pragma once

namespace media {

class Pacer {
public:
    // `slack`: how far behind real time the program may fall before the
    // reference moves. `minSleep`: shorter leads are left to add up, so that
    // tiny charges do not each cost a sleep.
    Pacer(double slack, double minSleep) : slack_(slack), minSleep_(minSleep) {}

    // Real time (seconds) at which virtual time 0 lies, at the speed of 1.
    void start(double realNow) { reference_ = realNow; }

    // The seconds to sleep now for real time to reach virtual time
    // `virtualNow`; 0 when no sleep is due.
    double sleepFor(double virtualNow, double realNow);

    // From here on the virtual clock runs `speed` times as fast as the real
    // one (infinity: as fast as it can, with no sleeps), going on from
    // `virtualNow` at `realNow`.
    void setSpeed(double speed, double virtualNow, double realNow) {
        speed_ = speed;
        reference_ = realNow - virtualNow / speed;
    }

    // Moves the reference on by `seconds` of real time that did not count
    // (a pause).
    void shift(double seconds) { reference_ += seconds; }

    // The virtual time that corresponds to `realNow`.
    double virtualTimeAt(double realNow) const { return (realNow - reference_) * speed_; }

private:
    double slack_;
    double minSleep_;
    double reference_ = 0;  // real time at which virtual time 0 lies
    double speed_ = 1;
};

}  // namespace media
