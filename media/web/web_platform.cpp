#include "media/web/web_platform.h"

namespace media::web {

namespace {

// Leads shorter than this add up until they are worth a sleep.
constexpr double MinSleepSeconds = 0.004;

}  // namespace

WebPlatform::WebPlatform(Speaker& speaker, Clock::time_point origin, double framePeriod)
    : speaker_(speaker), origin_(origin), pacer_(framePeriod, MinSleepSeconds) {
    pacer_.start(0);
}

double WebPlatform::secondsSinceOrigin(Clock::time_point t) const {
    return std::chrono::duration<double>(t - origin_).count();
}

void WebPlatform::waitWhilePaused() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !paused_; });
}

void WebPlatform::advanceTo(double now) {
    waitWhilePaused();
    const Clock::time_point realNow = Clock::now();
    const double sleep = pacer_.sleepFor(now, secondsSinceOrigin(realNow));
    if (sleep > 0) {
        const auto until = realNow + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sleep));
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, until, [this] { return paused_; });
    }
    waitWhilePaused();
}

void WebPlatform::beforePoll(std::uint64_t) { waitWhilePaused(); }

double WebPlatform::waitForSound(double, const std::function<bool()>& done) {
    speaker_.waitForSound(done);
    waitWhilePaused();
    return pacer_.virtualTimeAt(secondsSinceOrigin(Clock::now()));
}

// The speaker ticks the queue all the time, active or not.
void WebPlatform::soundStarted(double) {}

void WebPlatform::soundStopped() {}

void WebPlatform::fatalShown(std::string_view) {
    std::unique_lock lock(mutex_);
    const std::uint64_t before = keyPresses_;
    wake_.wait(lock, [&] { return keyPresses_ != before; });
}

void WebPlatform::keyPressed() {
    {
        std::lock_guard lock(mutex_);
        ++keyPresses_;
    }
    wake_.notify_all();
}

void WebPlatform::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    wake_.notify_all();
}

}  // namespace media::web
