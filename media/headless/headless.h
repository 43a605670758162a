// The headless backend: no window, no audio device, virtual time only. Keys
// come from a script, the sound player is ticked by the virtual clock, and
// the run stops at a given poll or time. Used by the runner and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/input/key_recording.h"
#include "media/input/key_script.h"
#include "media/platform.h"
#include "media/sound/sound_queue.h"
#include "media/sound/virtual_sound_player.h"

namespace media::headless {

// Receives what the speaker does: `tick` sounds from `time` for one sound
// tick; a tick with active == false switches the speaker off at `time`.
using SpeakerSink = VirtualSoundPlayer::Sink;

// Receives the moments a display refresh would show the screen: every
// multiple of the frame period that the clock reaches, from 0 on.
using FrameSink = std::function<void(double time)>;

struct HeadlessOptions {
    std::vector<KeyEvent> keys;
    std::optional<std::uint64_t> untilPoll;  // stop before this pollKey call
    std::optional<double> untilTime;         // stop when the clock reaches this
    SpeakerSink speaker;                     // optional
    FrameSink frames;                        // optional
    double framePeriod = 1.0 / 60;           // for `frames`
    // Optional: runs just before the n-th poll, ahead of its keys.
    std::function<void(std::uint64_t n)> beforePoll;
    double runawaySeconds = 24 * 60 * 60;    // a run that never stops ends here
};

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(HeadlessOptions options);

    void advanceTo(double now) override;
    void beforePoll(std::uint64_t n) override;
    double waitForSound(double now, const std::function<bool()>& done) override;
    void soundStarted(double now) override;
    void soundStopped() override;
    void fatalShown(std::string_view message) override;

    // The number of pollKey calls that took place.
    std::uint64_t pollsMade() const { return pollsMade_; }
    // The latest virtual time the run reached, waits for sound included.
    double time() const { return time_; }
    // The message of the fatal error that ended the run, if any.
    const std::optional<std::string>& fatalMessage() const { return fatalMessage_; }

private:
    // Moves this backend's time to `now`: sound ticks, timed keys, stops.
    void passTime(double now);
    void showFramesUpTo(double now);
    void deliverTimedKeys(double now);
    void checkTimeStops(double now) const;

    ReplayKeys pollKeys_;
    std::vector<KeyEvent> timeKeys_;  // sorted by time, file order kept
    std::size_t nextTimeKey_ = 0;
    std::optional<std::uint64_t> untilPoll_;
    std::optional<double> untilTime_;
    VirtualSoundPlayer sound_;
    FrameSink frames_;
    double framePeriod_;
    std::uint64_t framesShown_ = 0;
    double runawaySeconds_;
    std::function<void(std::uint64_t n)> beforePoll_;

    double time_ = 0.0;
    std::uint64_t pollsMade_ = 0;
    std::optional<std::string> fatalMessage_;
};

}  // namespace media::headless
