// The sound queue shared by the program thread and the sound player. The
// program side is playTone/playMusic (media.h); the player side below is
// driven once per sound tick by a backend: the desktop's audio callback, the
// clock-paced silent player, or the headless runner's virtual clock.
#pragma once

#include <cstdint>
#include <functional>

namespace media {

constexpr double SoundClockHz = 1193180.0;
constexpr double SoundTickSeconds = 2048.0 / SoundClockHz;

struct SoundEntry {
    enum class Kind : std::uint8_t { Tone, Gap };
    Kind kind = Kind::Tone;
    int frequency = 0;        // Hz; 0 silent
    std::uint32_t ticks = 0;  // length in sound ticks
};

// What the speaker does during one sound tick.
struct SpeakerTick {
    bool active = false;  // false: the queue ran empty, the speaker is off
    int frequency = 0;    // Hz of the sounding entry; 0 for a silent tone or a gap
};

// Player side: advances the player by one sound tick (take a new entry when
// the sounding one is over) and says what sounds during that tick. Thread
// safe against the program side.
SpeakerTick soundPlayerTick();

// True while the queue is active (the player must be ticked).
bool soundActive();

// Called for every entry as it is queued (the runner's sound log).
void setSoundQueueObserver(std::function<void(const SoundEntry&)> observer);

// Cuts all sound at once: the queue is emptied and the player goes inactive
// (program end, fatal stop). Tells the platform through soundStopped().
void stopAllSound();

// Back to the state at program start: empty inactive queue and the initial
// music settings (for a new run in the same process, such as a test).
void resetSound();

}  // namespace media
