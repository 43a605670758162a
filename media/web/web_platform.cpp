#include "media/web/web_platform.h"

#include "media/web/program_sleep.h"

namespace media::web {

// Each sleep sets the program's stack aside and takes it up again, and the
// browser's timers are coarse: the program runs a display refresh ahead at a
// time, which is all the page shows of it, and a key still wakes it at once.
WebPlatform::WebPlatform(Clock::time_point origin, double framePeriod)
    : RealTimePlatform(origin, framePeriod, framePeriod) {}

bool WebPlatform::wait(Lock& lock, std::optional<Clock::time_point> until, const std::function<bool()>& woken) {
    while (!woken()) {
        double milliseconds = ForeverMilliseconds;
        if (until) {
            const Clock::time_point now = Clock::now();
            if (now >= *until) return false;
            milliseconds = std::chrono::duration<double, std::milli>(*until - now).count();
        }
        lock.unlock();
        programSleep(milliseconds);
        lock.lock();
    }
    return true;
}

void WebPlatform::wakeAll() { wakeProgram(); }

void WebPlatform::waitForSoundTicks(const std::function<bool()>& done) {
    waitingForSound_ = true;
    while (!done()) programSleep(ForeverMilliseconds);
    waitingForSound_ = false;
}

void WebPlatform::soundTicked() {
    if (waitingForSound_) wakeProgram();
}

}  // namespace media::web
