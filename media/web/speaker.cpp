#include "media/web/speaker.h"

#include <emscripten/threading.h>

#include <span>

#include "media/sound/sound_queue.h"
#include "media/sound/synth.h"

namespace media::web {

namespace {

using Clock = std::chrono::steady_clock;

// The worklet takes 128 samples at a time.
constexpr std::uint32_t BlockSamples = 128;
// How far ahead of the listener the ring is kept filled: enough for a
// worker's scheduling delays on a busy machine (at 25 ms some blocks came
// short), short enough to stay in step with the picture.
constexpr double LeadSeconds = 0.040;
// The longest sleep between two looks at the ring.
constexpr double PollMilliseconds = 4.0;

}  // namespace

Speaker::Speaker() = default;

Speaker::~Speaker() {
    stopped_ = true;
    if (thread_.joinable()) thread_.join();
}

void Speaker::start(int sampleRate, bool drained) {
    if (thread_.joinable()) return;
    thread_ = std::thread([this, sampleRate, drained] { run(sampleRate, drained); });
}

void Speaker::renderBlock(SquareVoice& voice) {
    float block[BlockSamples];
    voice.render(std::span<float>(block, BlockSamples), [this] {
        const SpeakerTick tick = soundPlayerTick();
        // Taking the lock orders the tick before a waiter's next look at its
        // condition, so no wake-up is lost.
        { std::lock_guard lock(mutex_); }
        ticked_.notify_all();
        return tick;
    });
    const std::uint32_t write = ring_.write.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < BlockSamples; ++i) ring_.samples[(write + i) % SampleRing::RingSize] = block[i];
    ring_.write.store(write + BlockSamples, std::memory_order_release);
}

void Speaker::run(int sampleRate, bool drained) {
    SquareVoice voice(sampleRate);
    const auto lead = static_cast<std::uint32_t>(LeadSeconds * sampleRate);
    const Clock::time_point start = Clock::now();
    while (!stopped_) {
        std::uint32_t heard = ring_.read.load(std::memory_order_acquire);
        if (!drained) {
            // Without a listener, real time takes the samples.
            heard = static_cast<std::uint32_t>(std::chrono::duration<double>(Clock::now() - start).count() * sampleRate);
            ring_.read.store(heard, std::memory_order_release);
        }
        // Compared as a signed distance: real time can run ahead of what was
        // rendered (the thread started late or was held up), and the
        // speaker then catches up instead of waiting for a wrap-around.
        while (static_cast<std::int32_t>(ring_.write.load(std::memory_order_relaxed) - heard) <
               static_cast<std::int32_t>(lead)) {
            renderBlock(voice);
        }
        // The worklet wakes this wait each time it takes a block.
        emscripten_futex_wait(reinterpret_cast<volatile void*>(&ring_.read), heard, PollMilliseconds);
    }
}

void Speaker::waitForSound(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    ticked_.wait(lock, [&] { return done(); });
}

}  // namespace media::web
