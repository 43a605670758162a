#include "fuzz_program.h"

#include <cstdio>
#include <cstdlib>

#include "media/sound/sound_queue.h"

namespace fuzz {

namespace {

// About an hour of sound: a run that plays longer is cut short, so that
// long but harmless music cannot time a fuzz run out.
constexpr long TickBudget = 2'000'000;

class VirtualTimePlatform final : public media::Platform {
public:
    void advanceTo(double) override {}
    void beforePoll(std::uint64_t) override {}
    double waitForSound(double now, const std::function<bool()>& done) override {
        double time = now;
        while (!done()) {
            // A wait that nothing but a silent player could end would hang
            // the desktop for good: report it as the fault it is.
            if (!playing_) {
                std::fputs("waiting for a sound queue that is not playing\n", stderr);
                std::abort();
            }
            if (++ticks_ > TickBudget) media::endProgram(0, "tick budget");
            time += media::SoundTickSeconds;
            if (!media::soundPlayerTick().active) playing_ = false;
        }
        return time;
    }
    void soundStarted(double) override { playing_ = true; }
    void soundStopped() override { playing_ = false; }
    void fatalShown(std::string_view) override {}

private:
    bool playing_ = false;
    long ticks_ = 0;
};

std::function<void()> currentBody;

void program() { currentBody(); }

}  // namespace

media::ProgramEnd runAsProgram(const std::function<void()>& body) {
    VirtualTimePlatform platform;
    currentBody = body;
    media::ProgramEnd end = media::runProgram(platform, &program);
    currentBody = nullptr;
    return end;
}

}  // namespace fuzz
