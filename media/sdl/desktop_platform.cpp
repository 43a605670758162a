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

void DesktopPlatform::waitWhilePaused(std::unique_lock<std::mutex>& lock) {
    wake_.wait(lock, [this] { return closed_ || !paused_; });
}

void DesktopPlatform::advanceTo(double now) {
    endIfClosed();
    std::unique_lock lock(mutex_);
    for (;;) {
        waitWhilePaused(lock);
        endIfClosed();
        const Clock::time_point realNow = Clock::now();
        const double sleep = pacer_.sleepFor(now, secondsSinceOrigin(realNow));
        if (sleep <= 0) break;
        const auto until = realNow + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sleep));
        // A pause during the sleep moves the reference: sleep again after it.
        if (!wake_.wait_until(lock, until, [this] { return closed_ || paused_; })) break;
    }
    lock.unlock();
    endIfClosed();
}

void DesktopPlatform::beforePoll(std::uint64_t n) {
    endIfClosed();
    {
        std::unique_lock lock(mutex_);
        waitWhilePaused(lock);
    }
    endIfClosed();
    if (beforePoll_) beforePoll_(n);
}

double DesktopPlatform::waitForSound(double, const std::function<bool()>& done) {
    endIfClosed();
    audio_.waitForSound(done);
    std::unique_lock lock(mutex_);
    waitWhilePaused(lock);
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

void DesktopPlatform::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        if (paused_ == paused || closed_) return;
        const Clock::time_point now = Clock::now();
        if (paused) {
            pausedAt_ = now;
        } else {
            pacer_.shift(std::chrono::duration<double>(now - pausedAt_).count());
        }
        paused_ = paused;
        // The sound holds before the program can see the pause end, and goes
        // on only once the reference has moved.
        audio_.setPaused(paused);
    }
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
