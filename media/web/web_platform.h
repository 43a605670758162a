// The browser's side of the program thread: real-time pacing that stands
// still while the page is hidden, the speaker's waits, and the fatal
// report's key wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "media/platform.h"
#include "media/time/pacer.h"
#include "media/web/speaker.h"

namespace media::web {

class WebPlatform final : public Platform {
public:
    using Clock = std::chrono::steady_clock;

    // `origin`: the real time of virtual time 0. `framePeriod`: the
    // display's refresh period in seconds.
    WebPlatform(Speaker& speaker, Clock::time_point origin, double framePeriod);

    // ---- Program thread
    void advanceTo(double now) override;
    void beforePoll(std::uint64_t n) override;
    double waitForSound(double now, const std::function<bool()>& done) override;
    void soundStarted(double now) override;
    void soundStopped() override;
    void fatalShown(std::string_view message) override;

    // ---- Page thread
    // A key went down; ends the wait under a fatal report.
    void keyPressed();
    // While paused the program stops at its next step; afterwards it goes on
    // at the normal pace from where it stood.
    void setPaused(bool paused);

private:
    double secondsSinceOrigin(Clock::time_point t) const;
    void waitWhilePaused();

    Speaker& speaker_;
    const Clock::time_point origin_;
    Pacer pacer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool paused_ = false;
    std::uint64_t keyPresses_ = 0;
};

}  // namespace media::web
