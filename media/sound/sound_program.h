// The program side of the sound queue, shared by playTone and playMusic:
// queueing with its wait for room, starting the player, the busy wait, and
// the music settings that both operations read.
#pragma once

#include <cstdint>
#include <string_view>

#include "media/sound/sound_queue.h"

namespace media::sound {

constexpr int QueueCapacity = 38;
constexpr std::uint32_t MaxUnits = 65535;

// An entry of u units lasts u + floor(u/2) sound ticks, at most 65535.
constexpr std::uint32_t ticksOfUnits(std::uint32_t units) {
    const std::uint32_t ticks = units + units / 2;
    return ticks > 65535 ? 65535 : ticks;
}

// Queues one entry; while the queue is full, starts the player if needed
// and waits until it has taken an entry.
void queueEntry(const SoundEntry& entry);

// Starts the player if it is inactive and something is queued.
void startQueue();

// Returns when the queue is no longer busy (pending < 2 and remaining < 2).
void waitWhileBusy();

// The fatal error of the sound operations.
[[noreturn]] void illegalFunctionCall(std::string_view where);

// The music settings; one set for the whole run.
enum class Articulation { Legato, Normal, Staccato };

struct MusicSettings {
    int tempo = 120;  // quarter notes per minute, 32..255
    int length = 4;   // default note length, 1..64 (n-th of a whole note)
    int octave = 4;   // 0..6
    Articulation articulation = Articulation::Normal;
    bool foreground = true;
};

MusicSettings& musicSettings();

}  // namespace media::sound
