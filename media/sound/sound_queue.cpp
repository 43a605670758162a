// The sound queue: a ring of at most 38 entries with the two counters that
// the program's waits read, shared under one lock between the program thread
// and the player, which a backend drives once per sound tick.
#include "media/sound/sound_queue.h"

#include <array>
#include <mutex>
#include <utility>

#include "media/media.h"
#include "media/platform.h"
#include "media/sound/sound_program.h"
#include "media/time/clock.h"

namespace media {

namespace {

struct SoundQueue {
    std::mutex mutex;
    std::array<SoundEntry, sound::QueueCapacity> ring{};
    int front = 0;
    int count = 0;
    int pending = 0;             // tones queued and not yet started
    std::uint32_t remaining = 0;  // ticks left of the sounding entry
    int sounding = 0;            // frequency of the sounding entry; 0 silent
    bool active = false;

    bool busy() const { return pending >= 2 || remaining >= 2; }
    bool hasRoom() const { return count < sound::QueueCapacity; }

    void clear() {
        front = 0;
        count = 0;
        pending = 0;
        remaining = 0;
        sounding = 0;
        active = false;
    }
};

SoundQueue queue;
std::function<void(const SoundEntry&)> observer;
sound::MusicSettings settings;

// Blocks the program until `condition` holds of the queue; the backend moves
// time on while the player ticks.
template <typename Condition>
void waitUntil(Condition condition) {
    auto done = [&] {
        std::lock_guard lock(queue.mutex);
        return condition(queue);
    };
    if (done()) return;
    const double heldAt = platform().waitForSound(clock::now(), done);
    clock::advanceTo(heldAt);
}

}  // namespace

SpeakerTick soundPlayerTick() {
    std::lock_guard lock(queue.mutex);
    if (!queue.active) return {};
    if (queue.remaining > 0) {
        --queue.remaining;
        if (queue.remaining > 0) return {true, queue.sounding};
    }
    if (queue.count == 0) {
        // Ran empty: speaker off until the next sound is queued.
        queue.clear();
        return {};
    }
    const SoundEntry entry = queue.ring[queue.front];
    queue.front = (queue.front + 1) % sound::QueueCapacity;
    --queue.count;
    if (entry.kind == SoundEntry::Kind::Tone) --queue.pending;
    queue.remaining = entry.ticks;
    queue.sounding = entry.kind == SoundEntry::Kind::Tone ? entry.frequency : 0;
    return {true, queue.sounding};
}

bool soundActive() {
    std::lock_guard lock(queue.mutex);
    return queue.active;
}

void setSoundQueueObserver(std::function<void(const SoundEntry&)> newObserver) {
    observer = std::move(newObserver);
}

void stopAllSound() {
    {
        std::lock_guard lock(queue.mutex);
        queue.clear();
    }
    platform().soundStopped();
}

void resetSound() {
    {
        std::lock_guard lock(queue.mutex);
        queue.clear();
    }
    settings = {};
}

namespace sound {

MusicSettings& musicSettings() { return settings; }

void queueEntry(const SoundEntry& entry) {
    for (;;) {
        {
            std::lock_guard lock(queue.mutex);
            if (queue.hasRoom()) {
                const int back = (queue.front + queue.count) % QueueCapacity;
                queue.ring[back] = entry;
                ++queue.count;
                if (entry.kind == SoundEntry::Kind::Tone) ++queue.pending;
                break;
            }
        }
        startQueue();
        waitUntil([](const SoundQueue& q) { return q.hasRoom(); });
    }
    if (observer) observer(entry);
}

void startQueue() {
    {
        std::lock_guard lock(queue.mutex);
        if (queue.active || queue.count == 0) return;
        queue.active = true;
    }
    platform().soundStarted(clock::now());
}

void waitWhileBusy() {
    waitUntil([](const SoundQueue& q) { return !q.busy(); });
}

void illegalFunctionCall(std::string_view where) { fatalError("Illegal function call", where); }

}  // namespace sound

}  // namespace media
