/*
 * Runs a body of sound code through media::runProgram under a platform that plays the sound queue
 * on virtual time, never waiting on a real clock. VirtualSoundPlatform lays a grid of ticks from
 * each soundStarted call and calls media::soundPlayerTick once per tick, appending every result to
 * the shared Run until the player reports the speaker inactive. runSound hands the platform and
 * body to program through the file-level pointers current and currentBody. Those pointers are
 * single globals, so runs cannot be nested.
 */
#include "sound_harness.h"

#include <cmath>
#include <stdexcept>

#include "media/time/clock.h"

namespace soundtest {

namespace {

class VirtualSoundPlatform final : public media::Platform {
public:
    explicit VirtualSoundPlatform(Run& run) : run_(run), origin_(media::clock::now()) {}

    // Rounding absorbs floating error, so a time three tick lengths after origin_ gives 3; a sound
    // started at origin_ has its first tick at index 1.
    long ticksSinceOrigin(double time) const {
        return std::lround((time - origin_) / media::SoundTickSeconds);
    }

    // The 1e-12 slack still plays a tick that lands on `now` but misses it by rounding error.
    void advanceTo(double now) override {
        while (running_ && nextTickTime() <= now + 1e-12) tick();
    }
    void beforePoll(std::uint64_t) override {}
    // Ticks until `done` holds and returns the last tick's time, or `now` if `done` already held.
    // The logic_error for an idle player is caught by program and ends the run with status 2.
    double waitForSound(double now, const std::function<bool()>& done) override {
        double time = now;
        while (!done()) {
            if (!running_) throw std::logic_error("waiting on a silent queue");
            time = nextTickTime();
            tick();
        }
        return time;
    }
    void soundStarted(double now) override {
        ++run_.starts;
        running_ = true;
        start_ = now;
        ticks_ = 0;
    }
    void soundStopped() override {
        ++run_.stops;
        running_ = false;
    }
    void fatalShown(std::string_view) override {}

private:
    // Computing from the tick count avoids the drift that repeated additions would build up.
    double nextTickTime() const { return start_ + double(ticks_ + 1) * media::SoundTickSeconds; }
    void tick() {
        const double time = nextTickTime();
        ++ticks_;
        const media::SpeakerTick speaker = media::soundPlayerTick();
        run_.ticks.push_back({ticksSinceOrigin(time), speaker});
        if (!speaker.active) running_ = false;
    }

    Run& run_;
    double origin_;
    bool running_ = false;
    double start_ = 0.0;
    long ticks_ = 0;
};

// A plain function pointer cannot capture anything, which is why program reads these globals.
VirtualSoundPlatform* current = nullptr;
std::function<void()> currentBody;

void program() {
    media::resetSound();
    try {
        currentBody();
        drainQueue();
    } catch (const std::logic_error& e) {
        media::endProgram(2, e.what());
    }
}

}  // namespace

long ticksNow() { return current->ticksSinceOrigin(media::clock::now()); }

void drainQueue() {
    if (!media::soundActive()) return;
    media::clock::advanceTo(
        media::platform().waitForSound(media::clock::now(), [] { return !media::soundActive(); }));
}

Run runSound(std::function<void()> body) {
    Run run;
    VirtualSoundPlatform platform(run);
    current = &platform;
    currentBody = std::move(body);
    // The observer and the sound state are cleared after the run, so the next run starts fresh;
    // platform lives on the stack and must outlive runProgram.
    media::setSoundQueueObserver([&run](const media::SoundEntry& e) { run.queued.push_back(e); });
    run.end = media::runProgram(platform, &program);
    media::setSoundQueueObserver(nullptr);
    media::resetSound();
    current = nullptr;
    return run;
}

// Ticks with the speaker off are skipped, while an active tick at frequency 0 yields 0.
std::vector<int> heard(const Run& run) {
    std::vector<int> frequencies;
    for (const Tick& t : run.ticks) {
        if (t.speaker.active) frequencies.push_back(t.speaker.frequency);
    }
    return frequencies;
}

}  // namespace soundtest
