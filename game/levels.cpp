// The level sequencer: six levels of fixed waves, then the ending.
#include "game/game.h"
#include "game/level_schedule.h"
#include "game/play.h"
#include "game/state.h"
#include "media/media.h"
#include "screens/screens.h"

namespace game {

void runLevels() {
    for (std::size_t index = 0; index < LevelSchedule.size(); ++index) {
        const int level = static_cast<int>(index) + 1;
        const Level& schedule = LevelSchedule[index];
        media::traceEvent("levelStart", {{"level", level}});
        screens::announceLevel(level);
        drawPlayScreen();
        for (std::size_t wave = 0; wave < schedule.waves.size(); ++wave) {
            if (schedule.redrawBeforeWave != 0 && wave == schedule.redrawBeforeWave) drawPlayScreen();
            runWave(schedule.waves[wave]);
        }
    }
    screens::ending();
}

// The test is made only between main ticks: a wave that ends inside one still
// completes it.
void runWave(std::int16_t kind) {
    state.waveId = kind;
    media::traceEvent("waveStart", {{"kind", kind}});
    while (state.waveId == kind) {
        waveStep();
        shipStep();
    }
}

}  // namespace game
