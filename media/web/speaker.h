// The browser's sound player. A thread of its own renders the speaker's
// samples into a ring in shared memory, from which the page's audio worklet
// takes them; it asks the sound queue for one tick at each tick boundary of
// the sample stream, so the queue advances on the exact tick grid of the
// audio clock, a short lead ahead of what is heard. Without audio output the
// ring is drained at the real-time pace instead, so the game keeps its timing.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace media {
class SquareVoice;
}

namespace media::web {

// Shared with the audio worklet, which reads `samples` from `read` up to
// `write` and moves `read` on. Both counters only grow; a sample's place in
// the ring is its count modulo RingSize.
struct SampleRing {
    static constexpr std::uint32_t RingSize = 16384;
    std::atomic<std::uint32_t> read{0};
    std::atomic<std::uint32_t> write{0};
    float samples[RingSize] = {};
};
static_assert(sizeof(std::atomic<std::uint32_t>) == 4, "the worklet reads the counts as 32-bit words");

class Speaker {
public:
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Starts rendering at `sampleRate`; `drained` tells whether an audio
    // worklet takes the samples (otherwise real time does). Once only.
    void start(int sampleRate, bool drained);

    SampleRing& ring() { return ring_; }

    // Blocks the calling thread until done() holds, checked after every
    // sound tick. done() is called with the player's lock held.
    void waitForSound(const std::function<bool()>& done);

private:
    void run(int sampleRate, bool drained);
    void renderBlock(SquareVoice& voice);

    SampleRing ring_;
    std::mutex mutex_;
    std::condition_variable ticked_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

}  // namespace media::web
