// How deep the game's nested steps get on the page before the browser's own
// stack runs out. The wave whose bombs come every 119 steps is played with
// the twin laser fired at every key poll, so that each flight nests a fall
// that nests a flight, as in the game at its deepest; the ship and the alien
// are all colour 0, so nothing is ever hit. The program's waits yield to the
// browser as on the page: every sleep sets aside and takes up again a stack
// as deep as the nesting has grown. The page reads the deepest level reached
// with probe_deepest() once the program has died or ended.
#include <emscripten/emscripten.h>

#include <algorithm>

#include "game/play.h"
#include "game/state.h"
#include "media/input/input.h"
#include "media/media.h"
#include "media/platform.h"
#include "media/sound/sound_queue.h"
#include "media/web/program_sleep.h"

namespace {

int deepest = 0;

// Virtual time stands still but for a yield to the browser every few steps;
// sound is played out at once.
class ProbePlatform final : public media::Platform {
public:
    void advanceTo(double) override {
        if (++steps_ % StepsPerYield == 0) media::web::programSleep(0);
    }
    void beforePoll(std::uint64_t) override {
        deepest = std::max(deepest, game::nestingDepth);
        media::pushKey(" ");
    }
    double waitForSound(double now, const std::function<bool()>& done) override {
        while (!done()) media::soundPlayerTick();
        return now;
    }
    void soundStarted(double) override {}
    void soundStopped() override {}
    void fatalShown(std::string_view) override {}

private:
    static constexpr int StepsPerYield = 1024;
    int steps_ = 0;
};

void deepestWave() {
    media::setGraphicsMode();
    game::state.shipX = 139;
    game::runWave(7);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int probe_deepest() { return deepest; }

int main() {
    static ProbePlatform platform;
    const media::ProgramEnd end = media::runProgramHere(platform, &deepestWave);
    EM_ASM({ window.probeEnd = UTF8ToString($0); }, end.reason.c_str());
    return end.status;
}
