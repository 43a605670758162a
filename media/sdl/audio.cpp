// The desktop's sound player. With a device, SDL's audio thread pulls
// samples; the voice asks the sound queue for one tick at each tick boundary
// of the sample stream, so the queue advances on the exact tick grid of the
// audio clock. Without one, a thread ticks the queue on the real-time grid.
#include "media/sdl/audio.h"

#include <SDL.h>

#include <cstdio>

#include "media/sound/sound_queue.h"
#include "media/sound/synth.h"

namespace media {

namespace {

constexpr int PreferredRate = 48000;
constexpr int BufferSamples = 512;  // about 10.7 ms at 48000 Hz

const auto TickDuration = std::chrono::duration_cast<AudioPlayer::Clock::duration>(
    std::chrono::duration<double>(SoundTickSeconds));

}  // namespace

AudioPlayer::AudioPlayer(Clock::time_point origin) : origin_(origin) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = PreferredRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = BufferSamples;
        want.callback = &AudioPlayer::audioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ != 0) {
            voice_ = std::make_unique<SquareVoice>(have.freq);
            SDL_PauseAudioDevice(device_, 0);
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::fprintf(stderr, "oranger: no sound device (%s); playing silently\n", SDL_GetError());
    silent_ = std::thread([this] { runSilent(); });
}

AudioPlayer::~AudioPlayer() { stop(); }

void AudioPlayer::audioCallback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<AudioPlayer*>(self)->fill(reinterpret_cast<float*>(stream),
                                          bytes / static_cast<int>(sizeof(float)));
}

void AudioPlayer::fill(float* out, int count) {
    voice_->render(std::span<float>(out, static_cast<std::size_t>(count)), [this] {
        const SpeakerTick tick = soundPlayerTick();
        afterTick();
        return tick;
    });
    const float gain = gain_.load(std::memory_order_relaxed);
    if (gain != 1.0f) {
        for (int i = 0; i < count; ++i) out[i] *= gain;
    }
}

// Wakes the waits after every tick. Taking the lock orders the tick before
// a waiter's next look at its condition, so no wake-up is lost.
void AudioPlayer::afterTick() {
    { std::lock_guard lock(mutex_); }
    ticked_.notify_all();
}

void AudioPlayer::runSilent() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        ticked_.wait(lock, [this] { return stopped_ || startRequested_; });
        if (stopped_) break;
        startRequested_ = false;
        // The first tick comes one tick after the start, then on that grid.
        Clock::time_point start = Clock::now();
        for (std::uint64_t n = 1; !stopped_;) {
            lock.unlock();
            std::this_thread::sleep_until(start + n * TickDuration);
            lock.lock();
            if (standing()) {
                // The grid moves on by the time the pause lasted.
                const Clock::time_point pausedAt = Clock::now();
                ticked_.wait(lock, [this] { return stopped_ || !standing(); });
                start += Clock::now() - pausedAt;
                continue;
            }
            lock.unlock();
            const bool active = soundPlayerTick().active;
            lock.lock();
            ticked_.notify_all();
            ++n;
            if (!active) break;
        }
    }
}

double AudioPlayer::waitForSound(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    ticked_.wait(lock, [&] { return stopped_ || done(); });
    return std::chrono::duration<double>(Clock::now() - origin_).count();
}

void AudioPlayer::soundStarted() {
    {
        std::lock_guard lock(mutex_);
        startRequested_ = true;
    }
    ticked_.notify_all();
}

void AudioPlayer::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    ticked_.notify_all();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback to end
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (silent_.joinable()) silent_.join();
}

void AudioPlayer::setPaused(bool paused) { setStanding(&AudioPlayer::paused_, paused); }

void AudioPlayer::setHeld(bool held) { setStanding(&AudioPlayer::held_, held); }

void AudioPlayer::setStanding(bool AudioPlayer::*reason, bool value) {
    bool standingNow = false;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || this->*reason == value) return;
        this->*reason = value;
        standingNow = standing();
    }
    ticked_.notify_all();
    if (device_ != 0) SDL_PauseAudioDevice(device_, standingNow ? 1 : 0);
}

bool AudioPlayer::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace media
