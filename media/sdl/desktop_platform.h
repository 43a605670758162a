// The desktop's side of the program thread: the shared real-time pacing,
// pause and key waits with the program blocking on its own thread, and the
// audio device's sound player, which the pause holds and the window's close
// stops.
#pragma once

#include <condition_variable>

#include "media/sdl/audio.h"
#include "media/time/real_time_platform.h"

namespace media::sdl {

class DesktopPlatform final : public RealTimePlatform {
public:
    // `origin`: the real time of virtual time 0, shared with the audio
    // player. `framePeriod`: the display's refresh period in seconds.
    DesktopPlatform(AudioPlayer& audio, Clock::time_point origin, double framePeriod);

    void fatalShown(std::string_view message) override;

private:
    void startSoundPlayer(double now) override;
    void holdSound(bool held) override;
    void speedChanged() override;
    bool wait(Lock& lock, std::optional<Clock::time_point> until, const std::function<bool()>& woken) override;
    void wakeAll() override;
    void waitForSoundTicks(const std::function<bool()>& done) override;
    void pauseChanged(bool paused) override;
    void stopSound() override;

    AudioPlayer& audio_;
    std::condition_variable wake_;
};

}  // namespace media::sdl
