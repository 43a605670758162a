// What the window's and the page's platforms share: the program kept in step
// with real time, a pause that the pacing does not count, a rest in a key
// wait where nothing else happens, the fatal report's wait for a key, and
// the end of the program at its next step once closed.
// How the program waits is the backend's: on a thread of its own it blocks,
// on the page's only thread it yields to the browser until woken.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "media/platform.h"
#include "media/sound/virtual_sound_player.h"
#include "media/time/pacer.h"

namespace media {

class RealTimePlatform : public Platform {
public:
    using Clock = std::chrono::steady_clock;

    // ---- The program's side
    void advanceTo(double now) final;
    void beforePoll(std::uint64_t n) final;
    double waitForSound(double now, const std::function<bool()>& done) final;
    void soundStarted(double now) final;
    void soundStopped() final {}
    void fatalShown(std::string_view message) override;

    // Runs just before each key poll (a replay feeds its keys there); set
    // before the program starts.
    void setBeforePoll(std::function<void(std::uint64_t n)> hook) { beforePoll_ = std::move(hook); }
    // A replay's recorded rests: the real seconds the player rested before
    // the n-th poll, which the replay rests too, divided by its speed (not at
    // all at the fastest); asked before each poll. Set before the program
    // starts.
    void setRecordedRests(std::function<double(std::uint64_t n)> restBefore) { recordedRest_ = std::move(restBefore); }
    // A live replay's release of its polls: the real time from which the
    // n-th poll may be made, or nothing while that is not known yet. Until
    // then the program holds before it; like a rest, the hold does not count
    // for the pacing. Asked again at releaseChanged(). Set before the
    // program starts.
    using PollRelease = std::function<std::optional<Clock::time_point>(std::uint64_t n)>;
    void setPollRelease(PollRelease releaseAt) { pollRelease_ = std::move(releaseAt); }

    // ---- The player's side (the window's thread, the page's events)
    // Ends the program at its next step with status 0 and releases every
    // wait.
    void close();
    bool closed() const { return closed_; }
    // A key went down: ends the pacing's sleep (the next poll comes at once)
    // and the wait under a fatal report.
    void keyPressed();
    // While paused the program stops at its next step or wait; on resume the
    // pacing moves on by the time the pause lasted, so the program goes on
    // exactly where it stood.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // What the poll release tells may have changed (more of the live run
    // has come): a held program looks again.
    void releaseChanged();
    // Whether the program rests in a key wait: it polls the keyboard and does
    // nothing else, with no sound queued, so nothing can change but by a
    // key. It then stops polling until a key comes (or a pause, or the
    // close), and the rest counts for the pacing no more than a pause does:
    // the polls it leaves out only read an empty keyboard. Never while a
    // replay feeds its keys to the polls.
    bool resting() const { return resting_; }
    // A replay may run faster than real time: the virtual clock then runs
    // `speed` times as fast as the real one (infinity: as fast as the
    // machine allows). Away from 1 the sound player falls silent and the
    // queue is ticked on the virtual clock instead, so that the sound's waits
    // keep the game's own timing.
    void setSpeed(double speed);
    double speed() const { return speed_; }

protected:
    // `origin`: the real time of virtual time 0. `framePeriod`: the display's
    // refresh period in seconds. `minSleep`: leads shorter than this add up
    // until they are worth a sleep.
    RealTimePlatform(Clock::time_point origin, double framePeriod, double minSleep);

    using Lock = std::unique_lock<std::mutex>;

    // Waits, with `lock` held on entry and return, until woken() holds (it is
    // called with the lock held) or real time reaches `until`; gives whether
    // woken() held. wakeAll() makes every waiter look at woken() again.
    virtual bool wait(Lock& lock, std::optional<Clock::time_point> until, const std::function<bool()>& woken) = 0;
    virtual void wakeAll() = 0;

    // Waits for the sound player's ticks until done() holds, or until the
    // player stops.
    virtual void waitForSoundTicks(const std::function<bool()>& done) = 0;
    // The queue has become active at `now` with the sound player in charge.
    virtual void startSoundPlayer(double /*now*/) {}
    // The sound player hands the ticking of the queue over to the program
    // (held) or takes it back. On the program thread.
    virtual void holdSound(bool /*held*/) {}
    // The speed changed: a wait for the sound player's ticks must look at
    // its condition again.
    virtual void speedChanged() {}
    // Called with the lock held when the pause begins or ends, before the
    // program can see it.
    virtual void pauseChanged(bool /*paused*/) {}
    // All sound must stop: the program ends or shows its fatal report.
    virtual void stopSound() {}
    // The program went on without a pacing sleep: it is behind real time,
    // or runs a replay as fast as it can. Without the lock.
    virtual void ranWithoutSleep() {}
    // Called with the lock held when a rest begins or ends.
    virtual void restChanged(bool /*resting*/) {}

private:
    double secondsSinceOrigin(Clock::time_point t) const;
    void endIfClosed() const;
    void waitWhilePaused(Lock& lock);
    void restWhileOnlyPolling(Lock& lock);
    void restAsRecorded(Lock& lock, double seconds);
    void holdUntilReleased(Lock& lock, std::uint64_t n);
    bool fast() const { return speed_ != 1.0; }
    // Hands the queue between the sound player and the virtual clock as the
    // speed asks; on the program thread.
    void followSpeed(double now);

    const Clock::time_point origin_;
    std::mutex mutex_;
    Pacer pacer_;
    // Written under the lock, read without it.
    std::atomic<bool> closed_{false};
    std::atomic<bool> paused_{false};
    std::atomic<double> speed_{1.0};
    std::atomic<bool> resting_{false};
    double lastVirtual_ = 0;  // the program's virtual time at its last step
    Clock::time_point pausedAt_{};
    std::uint64_t keyPresses_ = 0;
    std::function<void(std::uint64_t n)> beforePoll_;
    std::function<double(std::uint64_t n)> recordedRest_;
    PollRelease pollRelease_;
    std::uint64_t releaseChanges_ = 0;
    // The program's side only: clock moves since the last poll (a poll
    // makes one of its own), and the virtual time since which the program
    // has done nothing but poll.
    int movesSincePoll_ = 0;
    double onlyPollingSince_ = 0;
    // The program's side only: whether the queue is ticked on the virtual
    // clock, and the player that does it.
    bool soundOnClock_ = false;
    VirtualSoundPlayer clockSound_;
};

}  // namespace media
