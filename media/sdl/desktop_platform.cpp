#include "media/sdl/desktop_platform.h"

#include "media/sdl/desktop_system.h"
#include "media/text/cp437.h"

namespace media::sdl {

namespace {

// A thread's sleep is cheap and exact to a millisecond or so.
constexpr double MinSleepSeconds = 0.004;

}  // namespace

DesktopPlatform::DesktopPlatform(AudioPlayer& audio, Clock::time_point origin, double framePeriod)
    : RealTimePlatform(origin, framePeriod, MinSleepSeconds), audio_(audio) {}

bool DesktopPlatform::wait(Lock& lock, std::optional<Clock::time_point> until, const std::function<bool()>& woken) {
    if (until) return wake_.wait_until(lock, *until, woken);
    wake_.wait(lock, woken);
    return true;
}

void DesktopPlatform::wakeAll() { wake_.notify_all(); }

// The player releases the wait when it stops, as it does when the window
// closes.
void DesktopPlatform::waitForSoundTicks(const std::function<bool()>& done) { audio_.waitForSound(done); }

void DesktopPlatform::startSoundPlayer(double) { audio_.soundStarted(); }

void DesktopPlatform::holdSound(bool held) { audio_.setHeld(held); }

void DesktopPlatform::speedChanged() { audio_.wake(); }

// The sound holds before the program can see the pause end, and goes on only
// once the pacing has moved on.
void DesktopPlatform::pauseChanged(bool paused) { audio_.setPaused(paused); }

void DesktopPlatform::stopSound() { audio_.stop(); }

// The sentence is on the screen and on standard error; where the system
// expects it, in a message box as well.
void DesktopPlatform::fatalShown(std::string_view message) {
    tellThePlayer(cp437ToUtf8(message));
    RealTimePlatform::fatalShown(message);
}

}  // namespace media::sdl
