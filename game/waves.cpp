// The wave engine: one step of the running wave per call. Bombs fall inside
// the step that drops them, and a fall can run further wave steps (flights
// fired meanwhile), so a step re-reads waveTick and waveId after every bomb.
#include <cmath>
#include <cstdint>

#include "game/play.h"
#include "game/state.h"
#include "game/wave_scripts.h"
#include "media/media.h"

namespace game {

namespace {

constexpr std::int16_t RightmostX = 279;

void erase(int x1, int y1, int x2, int y2) { media::fillBox(x1, y1, x2, y2, 0); }

void add(std::int16_t& field, int amount) { field = static_cast<std::int16_t>(field + amount); }

// The end of a wave at its end tick (kinds 1 to 6).
void endWave() {
    state.waveTick = 0;
    state.waveId = 0;
    erase(state.alienX, state.alienY, state.alienX + 40, state.alienY + 40);
}

void applyVelocityChanges(const WaveScript& script) {
    for (const VelocityChange& change : script.changes) {
        if (change.tick != state.waveTick) continue;
        if (change.axis == VelocityChange::Axis::X) {
            state.alienDX = change.velocity;
        } else {
            state.alienDY = change.velocity;
        }
    }
}

// Wrapping clears the 40-pixel strip the frame can no longer cover.
void wrap() {
    if (state.alienX > RightmostX) {
        state.alienX = 0;
        erase(280, state.alienY, 319, state.alienY + 40);
    }
    if (state.alienX < 0) {
        state.alienX = RightmostX;
        erase(0, state.alienY, 39, state.alienY + 40);
    }
}

// The tests come after the move, so the alien reaches the limit before it turns.
void bounce(std::int16_t lowestY) {
    if (state.alienX > 278) state.alienDX = -1;
    if (state.alienX < 1) state.alienDX = 1;
    if (state.alienY > lowestY) state.alienDY = -1;
    if (state.alienY < 10) state.alienDY = 1;
}

// Kinds 2 to 5.
void scriptedStep(const WaveScript& script) {
    add(state.waveTick, 1);
    if (state.waveTick == 1) {
        state.alienDX = script.startDX;
        state.alienDY = script.startDY;
        state.alienX = script.startX;
        state.alienY = script.startY;
    }
    applyVelocityChanges(script);
    add(state.alienX, state.alienDX);
    add(state.alienY, state.alienDY);
    if (script.motion == Motion::Bounce) {
        bounce(script.lowestY);
    } else {
        wrap();
    }
    if (script.motion == Motion::WrapAndTurn) {
        if (state.alienY > 80) state.alienDY = -1;
        if (state.alienY < 20) state.alienDY = 1;
    }
    media::putFrame(script.frame, state.alienX, state.alienY);
    for (const std::int16_t tick : script.bombTicks) {
        if (state.waveTick == tick) dropBomb();
    }
    if (state.waveTick == script.endTick) endWave();
}

// Crosses left to right for 1500 steps, then drifts right to left and sinks.
void kindOneStep() {
    add(state.alienX, 1);
    add(state.waveTick, 1);
    if (state.waveTick == 1) {
        state.alienX = 0;
        state.alienY = 10;
    }
    if (state.alienX == 280) {
        erase(state.alienX, state.alienY, state.alienX + 38, state.alienY + 39);
        state.alienX = 0;
    }
    if (state.waveTick > 1500) {
        add(state.alienX, -2);
        if (state.alienX < 0) {
            erase(state.alienX + 1, state.alienY, state.alienX + 40, state.alienY + 39);
            state.alienX = 278;
        }
    }
    if (kindOneSinks(state.waveTick)) add(state.alienY, 1);
    media::putFrame(10, state.alienX, state.alienY);
    if (state.waveTick == 3000) endWave();
}

// Bounces like kind 4, and bombs whenever it is level with the ship.
void kindSixStep() {
    add(state.waveTick, 1);
    if (state.waveTick == 1) {
        state.alienDX = 1;
        state.alienDY = -1;
        state.alienX = 0;
        state.alienY = 40;
    }
    add(state.alienX, state.alienDX);
    add(state.alienY, state.alienDY);
    bounce(100);
    media::putFrame(15, state.alienX, state.alienY);
    if (state.shipX == state.alienX) dropBomb();
    if (state.waveTick == 2500) endWave();
}

// Waits unseen, jumps above the ship, bombs 40 steps later. The tick goes
// back to 1, not 0, so every cycle after the first is one step shorter.
void kindSevenStep() {
    add(state.waveTick, 1);
    if (state.waveTick == 1) {
        state.alienX = 200;
        state.alienY = 10;
    }
    if (state.waveTick == 80) {
        erase(state.alienX, state.alienY, state.alienX + 40, state.alienY + 40);
        const float rise = media::nextRandom() * 60.0f;  // rounded before the sum, never fused
        state.alienY = static_cast<std::int16_t>(std::nearbyint(rise + 10.0f));
        state.alienX = state.shipX;
        media::putFrame(16, state.alienX, state.alienY);
    }
    if (state.waveTick == 120) {
        state.waveTick = 1;
        dropBomb();
    }
}

// Right-to-left fly-by at the top of the screen.
void kindTwentyStep() {
    add(state.waveTick, 1);
    if (state.waveTick == 1) {
        state.alienX = 279;
        state.alienY = 15;
    }
    add(state.alienX, -1);
    media::putFrame(17, state.alienX, state.alienY);
    if (state.alienX == 0) {
        erase(0, state.alienY, 39, state.alienY + 39);
        state.waveTick = 0;
        state.waveId = 0;
    }
}

// Left-to-right fly-by, two pixels a step.
void kindFiftyStep() {
    add(state.waveTick, 1);
    if (state.waveTick == 1) {
        state.alienX = -2;
        state.alienY = 45;
    }
    add(state.alienX, 2);
    media::putFrame(18, state.alienX, state.alienY);
    if (state.alienX == 278) {
        erase(278, state.alienY, 317, state.alienY + 39);
        state.waveTick = 0;
        state.waveId = 0;
    }
}

}  // namespace

// A step only ever sets waveId to 0, so at most one kind's step runs.
void waveStep() {
    switch (state.waveId) {
        case 1: kindOneStep(); break;
        case 2:
        case 3:
        case 4:
        case 5: scriptedStep(waveScript(state.waveId)); break;
        case 6: kindSixStep(); break;
        case 7: kindSevenStep(); break;
        case 20: kindTwentyStep(); break;
        case 50: kindFiftyStep(); break;
        default: break;
    }
}

}  // namespace game
