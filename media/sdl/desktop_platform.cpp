#include "media/sdl/desktop_platform.h"

namespace media::sdl {

namespace {

// Leads shorter than this add up until they are worth a sleep.
constexpr double MinSleepSeconds = 0.004;

}  // namespace

DesktopPlatform::DesktopPlatform(AudioPlayer& audio, Clock::time_point origin, double framePeriod)
    : audio_(audio), origin_(origin), pacer_(framePeriod, MinSleepSeconds) {
    pacer_.start(0);
}

double DesktopPlatform::secondsSinceOrigin(Clock::time_point t) const {
    return std::chrono::duration<double>(t - origin_).count();
}

void DesktopPlatform::endIfClosed() const {
    if (closed_) endProgram(0, "closed");
}

void DesktopPlatform::advanceTo(double now) {
    endIfClosed();
    const Clock::time_point realNow = Clock::now();
    const double sleep = pacer_.sleepFor(now, secondsSinceOrigin(realNow));
    if (sleep > 0) {
        const auto until = realNow + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sleep));
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, until, [this] { return closed_.load(); });
    }
    endIfClosed();
}

void DesktopPlatform::beforePoll(std::uint64_t n) {
    endIfClosed();
    if (beforePoll_) beforePoll_(n);
}

double DesktopPlatform::waitForSound(double, const std::function<bool()>& done) {
    endIfClosed();
    audio_.waitForSound(done);
    endIfClosed();
    return pacer_.virtualTimeAt(secondsSinceOrigin(Clock::now()));
}

void DesktopPlatform::soundStarted(double) { audio_.soundStarted(); }

// The queue is already empty when this comes; the device plays silence.
void DesktopPlatform::soundStopped() {}

void DesktopPlatform::fatalShown(std::string_view) {
    audio_.stop();
    std::unique_lock lock(mutex_);
    const std::uint64_t before = keyPresses_;
    wake_.wait(lock, [&] { return closed_ || keyPresses_ != before; });
}

void DesktopPlatform::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    audio_.stop();
    wake_.notify_all();
}

void DesktopPlatform::keyPressed() {
    {
        std::lock_guard lock(mutex_);
        ++keyPresses_;
    }
    wake_.notify_all();
}

}  // namespace media::sdl
