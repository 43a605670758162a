#include "media/time/real_time_platform.h"

#include <algorithm>
#include <limits>

#include "media/input/input.h"
#include "media/sound/sound_queue.h"

namespace media {

namespace {

// How long (virtual seconds) the program polls and does nothing else before
// it rests: long enough for the picture before the wait to be on the screen.
constexpr double RestAfter = 0.1;

}  // namespace

RealTimePlatform::RealTimePlatform(Clock::time_point origin, double framePeriod, double minSleep)
    : origin_(origin), pacer_(framePeriod, minSleep) {
    pacer_.start(0);
}

double RealTimePlatform::secondsSinceOrigin(Clock::time_point t) const {
    return std::chrono::duration<double>(t - origin_).count();
}

void RealTimePlatform::endIfClosed() const {
    if (closed_) endProgram(0, "closed");
}

void RealTimePlatform::waitWhilePaused(Lock& lock) {
    wait(lock, std::nullopt, [this] { return closed_ || !paused_; });
    endIfClosed();
}

void RealTimePlatform::followSpeed(double now) {
    if (fast() == soundOnClock_) return;
    soundOnClock_ = fast();
    if (soundOnClock_) {
        holdSound(true);
        if (soundActive()) clockSound_.start(now);
    } else {
        clockSound_.leave();
        holdSound(false);
        if (soundActive()) startSoundPlayer(now);
    }
}

void RealTimePlatform::advanceTo(double now) {
    ++movesSincePoll_;
    followSpeed(now);
    if (soundOnClock_) clockSound_.runUpTo(now);
    bool slept = false;
    {
        Lock lock(mutex_);
        lastVirtual_ = now;
        const std::uint64_t keysBefore = keyPresses_;
        const auto keyCame = [&] { return keyPresses_ != keysBefore; };
        for (;;) {
            waitWhilePaused(lock);
            const Clock::time_point realNow = Clock::now();
            const double sleep = pacer_.sleepFor(now, secondsSinceOrigin(realNow));
            if (sleep <= 0) break;
            slept = true;
            const auto until = realNow + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sleep));
            // A key ends the sleep: the next key poll, which reads it at the
            // same point of the program either way, comes at once, and the
            // picture answers the key a refresh sooner; later sleeps make up
            // the lead. A pause during the sleep moves the reference: sleep
            // again after it.
            if (!wait(lock, until, [&] { return closed_ || paused_ || keyCame(); }) || keyCame()) break;
        }
    }
    if (!slept) ranWithoutSleep();
    endIfClosed();
}

void RealTimePlatform::beforePoll(std::uint64_t n) {
    {
        Lock lock(mutex_);
        waitWhilePaused(lock);
        restWhileOnlyPolling(lock);
        if (recordedRest_) {
            if (const double seconds = recordedRest_(n); seconds > 0) restAsRecorded(lock, seconds);
        }
        if (pollRelease_) holdUntilReleased(lock, n);
    }
    if (beforePoll_) beforePoll_(n);
}

void RealTimePlatform::restWhileOnlyPolling(Lock& lock) {
    // Only the last poll's own charge since then, and nothing queued to play.
    const bool onlyPolled = movesSincePoll_ == 1 && !soundActive() && !beforePoll_ && !fast();
    movesSincePoll_ = 0;
    if (!onlyPolled) {
        onlyPollingSince_ = lastVirtual_;
        return;
    }
    if (lastVirtual_ - onlyPollingSince_ < RestAfter) return;
    // A key is pushed before keyPressed() wakes the waiters: one that came
    // since the last poll is seen here, and one that comes during the rest
    // ends it.
    if (keysWaiting()) return;
    const Clock::time_point restBegan = Clock::now();
    resting_ = true;
    restChanged(true);
    wait(lock, std::nullopt, [this] { return closed_ || paused_ || keysWaiting(); });
    resting_ = false;
    restChanged(false);
    // The rest does not count: the program goes on where it stood. A pause
    // that ends it counts from its own beginning.
    const Clock::time_point restEnded = paused_ ? pausedAt_ : Clock::now();
    const double rested = std::chrono::duration<double>(restEnded - restBegan).count();
    pacer_.shift(rested);
    noteRest(rested);
    onlyPollingSince_ = lastVirtual_;
    endIfClosed();
    waitWhilePaused(lock);
}

void RealTimePlatform::restAsRecorded(Lock& lock, double seconds) {
    // The recorded seconds left, used up at the replay's speed as it is
    // now; a change of speed or a pause wakes the wait to look again. Like
    // a rest of the player's, it does not count for the pacing.
    double left = seconds;
    while (left > 0 && !closed_ && speed_ != std::numeric_limits<double>::infinity()) {
        const double speed = speed_;
        const Clock::time_point began = Clock::now();
        const auto wanted = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(left / speed));
        wait(lock, began + wanted, [this, speed] { return closed_ || paused_ || speed_ != speed; });
        const Clock::time_point ended = paused_ ? std::max(began, pausedAt_) : Clock::now();
        const double rested = std::chrono::duration<double>(ended - began).count();
        pacer_.shift(rested);
        left -= rested * speed;
        waitWhilePaused(lock);
    }
    endIfClosed();
}

void RealTimePlatform::holdUntilReleased(Lock& lock, std::uint64_t n) {
    for (;;) {
        waitWhilePaused(lock);
        const std::optional<Clock::time_point> at = pollRelease_(n);
        const Clock::time_point began = Clock::now();
        if (closed_ || (at && *at <= began)) break;
        const std::uint64_t changes = releaseChanges_;
        wait(lock, at, [&] { return closed_ || paused_ || releaseChanges_ != changes; });
        const Clock::time_point ended = paused_ ? std::max(began, pausedAt_) : Clock::now();
        pacer_.shift(std::chrono::duration<double>(ended - began).count());
    }
    endIfClosed();
}

double RealTimePlatform::waitForSound(double now, const std::function<bool()>& done) {
    endIfClosed();
    for (;;) {
        followSpeed(now);
        if (soundOnClock_) {
            // The ticks come as fast as they are run; the pacing after the
            // wait keeps the speed.
            while (!done() && soundActive() && fast()) {
                clockSound_.start(now);
                now = std::max(now, clockSound_.nextTickTime());
                clockSound_.runTick();
            }
            if (fast()) return now;
            continue;  // back at 1 in the middle: the player takes over
        }
        waitForSoundTicks([&] { return done() || fast(); });
        if (done() || !fast()) break;
    }
    Lock lock(mutex_);
    waitWhilePaused(lock);
    return pacer_.virtualTimeAt(secondsSinceOrigin(Clock::now()));
}

void RealTimePlatform::soundStarted(double now) {
    followSpeed(now);
    if (soundOnClock_) {
        clockSound_.start(now);
    } else {
        startSoundPlayer(now);
    }
}

void RealTimePlatform::fatalShown(std::string_view) {
    stopSound();
    Lock lock(mutex_);
    const std::uint64_t before = keyPresses_;
    wait(lock, std::nullopt, [&] { return closed_ || keyPresses_ != before; });
}

void RealTimePlatform::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    stopSound();
    wakeAll();
}

void RealTimePlatform::keyPressed() {
    {
        const std::lock_guard lock(mutex_);
        ++keyPresses_;
    }
    wakeAll();
}

void RealTimePlatform::releaseChanged() {
    {
        const std::lock_guard lock(mutex_);
        ++releaseChanges_;
    }
    wakeAll();
}

void RealTimePlatform::setSpeed(double speed) {
    {
        const std::lock_guard lock(mutex_);
        if (speed_ == speed || closed_) return;
        pacer_.setSpeed(speed, lastVirtual_, secondsSinceOrigin(Clock::now()));
        speed_ = speed;
    }
    // A pacing sleep or a wait for the sound player takes up the new speed.
    wakeAll();
    speedChanged();
}

void RealTimePlatform::setPaused(bool paused) {
    {
        const std::lock_guard lock(mutex_);
        if (paused_ == paused || closed_) return;
        const Clock::time_point now = Clock::now();
        if (paused) {
            pausedAt_ = now;
        } else {
            pacer_.shift(std::chrono::duration<double>(now - pausedAt_).count());
        }
        paused_ = paused;
        pauseChanged(paused);
    }
    wakeAll();
}

}  // namespace media
