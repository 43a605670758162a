// Plays the sound queue on the virtual clock instead of a sound device: each
// activity of the player is a grid of sound ticks from the moment it
// started. The headless runner plays all its sound this way; a replay
// faster than real time does so in silence.
#pragma once

#include <cstdint>
#include <functional>

#include "media/sound/sound_queue.h"

namespace media {

class VirtualSoundPlayer {
public:
    // Told what the speaker does: `tick` sounds from `time` for one sound
    // tick; a tick with active == false switches it off at `time`.
    using Sink = std::function<void(double time, const SpeakerTick& tick)>;

    explicit VirtualSoundPlayer(Sink sink = {}) : sink_(std::move(sink)) {}

    // The queue has become active at `now`: the first tick comes one tick
    // later. Nothing when the player already runs.
    void start(double now);
    // All sound stopped at `now`: the speaker goes off.
    void stop(double now);
    // Leaves the queue to another player, without a word to the sink.
    void leave() { running_ = false; }

    bool running() const { return running_; }
    // When the next tick is due.
    double nextTickTime() const;

    // Runs every tick due by `now`.
    void runUpTo(double now);
    // Runs the next tick.
    void runTick();

private:
    Sink sink_;
    bool running_ = false;
    double start_ = 0.0;
    std::uint64_t ticks_ = 0;
};

}  // namespace media
