// The desktop's side of the program thread: real-time pacing, the sound
// player's waits, the fatal report's key wait, and the window's close, which
// ends the program at its next step.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "media/platform.h"
#include "media/sdl/audio.h"
#include "media/time/pacer.h"

namespace media::sdl {

class DesktopPlatform final : public Platform {
public:
    using Clock = std::chrono::steady_clock;

    // `origin`: the real time of virtual time 0, shared with the audio
    // player. `framePeriod`: the display's refresh period in seconds.
    DesktopPlatform(AudioPlayer& audio, Clock::time_point origin, double framePeriod);

    // ---- Program thread
    void advanceTo(double now) override;
    void beforePoll(std::uint64_t n) override;
    double waitForSound(double now, const std::function<bool()>& done) override;
    void soundStarted(double now) override;
    void soundStopped() override;
    void fatalShown(std::string_view message) override;

    // Runs on the program thread just before each key poll (a replay feeds
    // its keys there); set before the program starts.
    void setBeforePoll(std::function<void(std::uint64_t n)> hook) { beforePoll_ = std::move(hook); }

    // ---- Window thread
    // The window was closed: sound stops and every wait is released; the
    // program ends at its next step with status 0.
    void close();
    bool closed() const { return closed_; }
    // A key went down; ends the wait under a fatal report.
    void keyPressed();
    // Pause: the program stops at its next step or wait, the sound player
    // holds, and on resume the pacing reference moves on by the time the
    // pause lasted, so the program goes on exactly where it stood.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

private:
    double secondsSinceOrigin(Clock::time_point t) const;
    void endIfClosed() const;
    // Blocks while paused; returns with `lock` held.
    void waitWhilePaused(std::unique_lock<std::mutex>& lock);

    AudioPlayer& audio_;
    const Clock::time_point origin_;
    Pacer pacer_;  // under mutex_: the window thread moves it on resume
    std::atomic<bool> closed_{false};
    std::atomic<bool> paused_{false};
    Clock::time_point pausedAt_{};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t keyPresses_ = 0;
    std::function<void(std::uint64_t n)> beforePoll_;
};

}  // namespace media::sdl
