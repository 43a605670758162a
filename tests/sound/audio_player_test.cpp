// The desktop player, with SDL's dummy audio device and without any device:
// same timing in real time, waits that sleep instead of spinning, and a stop
// that releases a waiting program.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "media/media.h"
#include "media/platform.h"
#include "media/sdl/audio.h"
#include "media/sound/sound_queue.h"
#include "media/time/clock.h"

namespace {

using Clock = std::chrono::steady_clock;

// Hands every sound wait to the AudioPlayer and ignores the other hooks. The wait returns the
// later of the caller's time and the player's, so the clock never goes back. If the player was
// stopped while the program waited, the program ends with reason "closed", which
// StopReleasesAWaitingProgram checks for.
class PlayerPlatform final : public media::Platform {
public:
    explicit PlayerPlatform(media::AudioPlayer& audio) : audio_(audio) {}
    void advanceTo(double) override {}
    void beforePoll(std::uint64_t) override {}
    double waitForSound(double now, const std::function<bool()>& done) override {
        const double t = audio_.waitForSound(done);
        if (audio_.stopped()) media::endProgram(0, "closed");
        return std::max(now, t);
    }
    void soundStarted(double) override { audio_.soundStarted(); }
    void soundStopped() override {}
    void fatalShown(std::string_view) override {}

private:
    media::AudioPlayer& audio_;
};

// Three one-second 300 Hz tones, then a wait until no sound is active. The clock moves on to the
// time the wait returned.
void threeTonesAndDrain() {
    media::resetSound();
    for (int i = 0; i < 3; ++i) media::playTone(300, 1);
    media::clock::advanceTo(media::platform().waitForSound(media::clock::now(),
                                                           [] { return !media::soundActive(); }));
}

// Wall and CPU time across one runProgram call, and whether the player opened an audio device.
struct Timing {
    double wallSeconds;
    double cpuSeconds;
    bool device;
};

// The driver is set in the environment before the player is built.
Timing playThreeTones(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    media::AudioPlayer audio;
    PlayerPlatform platform(audio);
    const auto wallStart = Clock::now();
    const std::clock_t cpuStart = std::clock();
    const auto end = media::runProgram(platform, &threeTonesAndDrain);
    EXPECT_EQ(end.reason, "returned");
    return {std::chrono::duration<double>(Clock::now() - wallStart).count(),
            double(std::clock() - cpuStart) / CLOCKS_PER_SEC, audio.hasDevice()};
}

TEST(AudioPlayer, PlaysOnTheTickGridWithAndWithoutADevice) {
    const double ninetyNineTicks = 99 * media::SoundTickSeconds;  // 170 ms
    for (const char* driver : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(driver);
        const Timing t = playThreeTones(driver);
        // The dummy driver must give a device and the unknown one none, yet both runs are held to
        // the same timing bounds.
        EXPECT_EQ(t.device, std::string(driver) == "dummy");
        EXPECT_GE(t.wallSeconds, ninetyNineTicks - 0.03);
        // Paced on the tick grid, and late only as far as a busy machine
        // makes it.
        EXPECT_LE(t.wallSeconds, ninetyNineTicks + 0.5);
        // A wait that sleeps uses well under half the wall time in CPU; a spinning wait would use
        // about all of it.
        EXPECT_LT(t.cpuSeconds, 0.5 * t.wallSeconds) << "the wait spins";
    }
}


// Background mode lets playTone return at once, so the long tone leaves the program blocked in
// waitForSound until something stops the player.
void waitForever() {
    media::resetSound();
    media::playMusic("MB");
    media::playTone(440, 60000);  // about 55 minutes
    media::platform().waitForSound(media::clock::now(), [] { return !media::soundActive(); });
}

TEST(AudioPlayer, StopReleasesAWaitingProgram) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    media::AudioPlayer audio;
    PlayerPlatform platform(audio);
    media::ProgramThread program(platform, &waitForever);
    // The 50 ms gives the program thread time to reach the wait before stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(program.finished());
    audio.stop();
    EXPECT_EQ(program.join().reason, "closed");
    EXPECT_TRUE(audio.stopped());
}

}  // namespace
