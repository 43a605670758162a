// Runs sound code on a program thread under a small platform that plays the
// queue on virtual time: a wait ticks the player until its condition holds,
// one sound tick of virtual time per tick, as the headless runner does.
#pragma once

#include <functional>
#include <vector>

#include "media/platform.h"
#include "media/sound/sound_queue.h"

namespace soundtest {

constexpr auto Tone = media::SoundEntry::Kind::Tone;
constexpr auto Gap = media::SoundEntry::Kind::Gap;

struct Tick {
    long index = 0;  // sound ticks since the run began (first tick is 1)
    media::SpeakerTick speaker;
};

struct Run {
    media::ProgramEnd end;
    std::vector<media::SoundEntry> queued;  // every entry as it was queued
    std::vector<Tick> ticks;                // every player tick, in order
    int starts = 0;                         // times the queue was started
    int stops = 0;                          // soundStopped() calls
};

// Sound ticks of virtual time since the run began.
long ticksNow();

// Waits (on virtual time) until the queue has played out.
void drainQueue();

// Runs `body` with a fresh sound state and music settings, then lets the
// queue play out.
Run runSound(std::function<void()> body);

// The frequencies heard tick by tick, from the first tick on (0 silent).
std::vector<int> heard(const Run& run);

}  // namespace soundtest
