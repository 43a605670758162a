#include "media/web/web_platform.h"

#include "media/web/program_sleep.h"

namespace media::web {

namespace {

// The share of a display refresh the program may run without a rest: the
// rest is the page's, for the picture, the keys and the browser's own work.
constexpr double RunShareOfRefresh = 0.6;

}  // namespace

// Each sleep sets the program's stack aside and takes it up again, and the
// browser's timers are coarse: the program runs a display refresh ahead at a
// time, which is all the page shows of it, and a key still wakes it at once.
WebPlatform::WebPlatform(Speaker& speaker, Clock::time_point origin, double framePeriod)
    : RealTimePlatform(origin, framePeriod, framePeriod),
      speaker_(speaker),
      runLimit_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RunShareOfRefresh * framePeriod))),
      lastRest_(Clock::now()) {}

void WebPlatform::rest(double milliseconds) {
    programSleep(milliseconds);
    lastRest_ = Clock::now();
}

bool WebPlatform::wait(Lock& lock, std::optional<Clock::time_point> until, const std::function<bool()>& woken) {
    while (!woken()) {
        double milliseconds = ForeverMilliseconds;
        if (until) {
            const Clock::time_point now = Clock::now();
            if (now >= *until) return false;
            milliseconds = std::chrono::duration<double, std::milli>(*until - now).count();
        }
        lock.unlock();
        rest(milliseconds);
        lock.lock();
    }
    return true;
}

void WebPlatform::wakeAll() { wakeProgram(); }

void WebPlatform::waitForSoundTicks(const std::function<bool()>& done) {
    waitingForSound_ = true;
    while (!done()) rest(ForeverMilliseconds);
    waitingForSound_ = false;
}

void WebPlatform::soundTicked() {
    if (waitingForSound_) wakeProgram();
}

void WebPlatform::holdSound(bool held) { speaker_.setHeld(held); }

// A program that never sleeps (a replay at the fastest speed, or one far
// behind) would hold the page's only thread: it rests until the next display
// refresh once it has run most of one, and the page shows its picture.
void WebPlatform::ranWithoutSleep() {
    if (Clock::now() - lastRest_ >= runLimit_) rest(UntilRefreshMilliseconds);
}

void WebPlatform::restChanged(bool resting) { oranger_rest_changed(resting ? 1 : 0); }

}  // namespace media::web
