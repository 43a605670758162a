// The page's side of the program: the shared real-time pacing, pause and key
// waits, with the program on the page's only thread. Each wait yields to the
// browser (the program's stack is set aside and taken up again when it
// wakes), so the page's events, pictures and sound go on meanwhile.
#pragma once

#include "media/time/real_time_platform.h"
#include "media/web/speaker.h"

namespace media::web {

class WebPlatform final : public RealTimePlatform {
public:
    // `speaker`: the page's sound player. `origin`: the real time of virtual
    // time 0. `framePeriod`: the display's refresh period in seconds.
    WebPlatform(Speaker& speaker, Clock::time_point origin, double framePeriod);

    // (The page's speaker ticks the queue all the time: nothing to start.)

    // The sound player has ticked the queue: a program waiting for sound
    // looks again.
    void soundTicked();

private:
    bool wait(Lock& lock, std::optional<Clock::time_point> until, const std::function<bool()>& woken) override;
    void wakeAll() override;
    void waitForSoundTicks(const std::function<bool()>& done) override;
    void holdSound(bool held) override;
    void ranWithoutSleep() override;
    void restChanged(bool resting) override;

    // Yields to the browser for `milliseconds` (see programSleep).
    void rest(double milliseconds);

    Speaker& speaker_;
    const Clock::duration runLimit_;
    Clock::time_point lastRest_;
    bool waitingForSound_ = false;
};

}  // namespace media::web
