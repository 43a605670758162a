// The desktop's sound player: plays the sound queue on the exact sound-tick
// grid through an SDL2 audio device, or, when no device can be opened, ticks
// the queue silently in real time so that the game keeps its timing.
//
// Use from the desktop Platform:
//
//   AudioPlayer audio(origin);            // after SDL_Init; origin = time 0
//   ...
//   double waitForSound(double, const std::function<bool()>& done) override {
//       double t = audio.waitForSound(done);   // blocks, never spins
//       if (audio.stopped()) endProgram(...);  // the window closed meanwhile
//       return t;
//   }
//   void soundStarted(double) override { audio.soundStarted(); }
//   void soundStopped() override {}          // the queue is already empty
//   ... at program end or on a fatal error: audio.stop();
//
// The player calls media::soundPlayerTick() once per sound tick from its own
// thread (the audio callback or the silent ticker); it never calls game code.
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

class AudioPlayer {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the default audio device (48000 Hz mono, about 10 ms buffer) and
    // starts playing. Without a device the player is silent and says so once
    // on standard error. `origin` is the real time that waitForSound's
    // results count from.
    explicit AudioPlayer(Clock::time_point origin = Clock::now());
    ~AudioPlayer();  // stop()
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Blocks the calling thread until done() holds (checked after every sound
    // tick) or until stop() is called; returns the seconds since `origin` at
    // which it returned. done() is called with the player's lock held.
    double waitForSound(const std::function<bool()>& done);

    // The queue has become active: the silent player starts its tick grid
    // one sound tick from now (the audio device ticks all the time).
    void soundStarted();

    // Cuts all sound at once (closes the device or ends the silent ticker)
    // and releases every wait; the queue is no longer played. Idempotent.
    void stop();
    bool stopped() const;

    // True when a real audio device plays; false for the silent player.
    bool hasDevice() const { return device_ != 0; }

    // Holds the player where it is: no more sound ticks, so the queue and
    // every wait on it stand still and the speaker falls silent; on resume
    // the rest of the sounding tone plays on. Called from the window thread.
    void setPaused(bool paused);

    // Hands the ticking of the queue over to the program or takes it back: a
    // replay faster than real time ticks the queue on its own clock, in
    // silence. While held the player neither ticks nor sounds, as in a
    // pause.
    void setHeld(bool held);

    // Makes every waitForSound look at its condition again.
    void wake() { afterTick(); }

    // The output gain, 0 (silent) to 1 (full); sound timing is untouched.
    void setGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }

private:
    static void audioCallback(void* self, std::uint8_t* stream, int bytes);
    void fill(float* out, int count);
    void afterTick();
    void runSilent();
    // Paused or held: no ticks and no sound. Called with the lock held.
    bool standing() const { return paused_ || held_; }
    // Sets one of the reasons to stand (paused_ or held_).
    void setStanding(bool AudioPlayer::*reason, bool value);

    Clock::time_point origin_;
    std::uint32_t device_ = 0;
    std::unique_ptr<SquareVoice> voice_;

    mutable std::mutex mutex_;
    std::condition_variable ticked_;
    bool stopped_ = false;
    bool startRequested_ = false;
    bool paused_ = false;
    bool held_ = false;
    std::atomic<float> gain_{1.0f};
    std::thread silent_;
};

}  // namespace media
