/*
 * Drives the sound queue on a grid of virtual sound ticks. start anchors the grid at a moment,
 * runUpTo and runTick take each due tick from soundPlayerTick and hand it to the sink, and the
 * player stops itself once the queue goes quiet.
 */
#include "media/sound/virtual_sound_player.h"

namespace media {

void VirtualSoundPlayer::start(double now) {
    if (running_) return;
    running_ = true;
    start_ = now;
    ticks_ = 0;
}

void VirtualSoundPlayer::stop(double now) {
    if (running_ && sink_) sink_(now, SpeakerTick{});
    running_ = false;
}

double VirtualSoundPlayer::nextTickTime() const { return start_ + static_cast<double>(ticks_ + 1) * SoundTickSeconds; }

void VirtualSoundPlayer::runUpTo(double now) {
    while (running_ && nextTickTime() <= now) runTick();
}

void VirtualSoundPlayer::runTick() {
    const double tickTime = nextTickTime();
    ++ticks_;
    const SpeakerTick tick = soundPlayerTick();
    if (sink_) sink_(tickTime, tick);
    // An off tick or an inactive queue ends this activity; a later start() begins a fresh grid
    // from its own moment, since it resets both start_ and ticks_.
    if (!tick.active || !soundActive()) running_ = false;
}

}  // namespace media
