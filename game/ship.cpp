// The ship, its keys and its twin laser. A flight runs whole inside the ship
// step that fired it and keeps the game going: every beam step runs one wave
// step and one ship step (which cannot fire).
#include <cstdint>
#include <string>

#include "game/game.h"
#include "game/nesting.h"
#include "game/play.h"
#include "game/state.h"
#include "media/media.h"

namespace game {

namespace {

constexpr std::int16_t ShipMaxX = 279;
constexpr std::int16_t ShipStride = 5;

constexpr int LeftKey = 75;
constexpr int RightKey = 77;
constexpr int FireKey = 32;
constexpr int EscapeKey = 27;

constexpr int LaserColour = 11;
constexpr int FirstBeamRow = 177;
constexpr int LastBeamRow = 12;
constexpr int BeamRise = 3;
constexpr int BeamLength = 5;
constexpr int LeftBeamOffset = 12;  // from the ship's left edge
constexpr int BeamGap = 14;         // right beam from the left one

constexpr int FirstAlienBlastFrame = 19;
constexpr int BlastFrames = 8;

enum class BeamSide { Left, Right };

// The key's code, or -1 for none. An extended key (code 0, scan code) is cut
// to its last character, so its scan code is what counts.
int readKeyCode() {
    std::string key = media::pollKey();
    if (key.empty()) return -1;
    if (key.size() == 2) key = key.substr(1);
    return static_cast<unsigned char>(key[0]);
}

void moveLeft() {
    if (state.shipX > 0) state.shipX = static_cast<std::int16_t>(state.shipX - ShipStride);
    if (state.shipX < 0) state.shipX = 0;
}

void moveRight() {
    if (state.shipX < ShipMaxX) state.shipX = static_cast<std::int16_t>(state.shipX + ShipStride);
    if (state.shipX > ShipMaxX) state.shipX = ShipMaxX;
}

// The flank boxes wipe what the ship left beside it after a move of 5.
void drawShip() {
    media::putFrame(ShipFrame, state.shipX, ShipY);
    media::fillBox(state.shipX - 5, 189, state.shipX - 1, 198, 0);
    media::fillBox(state.shipX + 40, 189, state.shipX + 45, 198, 0);
}

// Scores the running wave (0 points once the wave is over), ends it and plays
// the alien's blast where it was. Only a left-beam blast lets the ship move.
void laserHit(BeamSide side) {
    const int points = 10 * state.waveId;
    state.score = static_cast<std::int16_t>(state.score + points);
    media::traceEvent("hit", {{"points", points}});
    refreshStatusLine(StatusField::Score);
    state.waveId = 0;
    state.waveTick = 0;
    for (int k = 1; k <= BlastFrames; ++k) {
        media::playTone(1500 - 100 * k, 0.04f);
        media::putFrame(FirstAlienBlastFrame - 1 + k, state.alienX, state.alienY);
        if (side == BeamSide::Left) shipStepNoFire();
        media::delayLoop(100);
    }
    media::fillBox(state.alienX, state.alienY, state.alienX + 40, state.alienY + 40, 0);
}

void drawBeams(int xLeft, int xRight, int y, int colour) {
    media::drawLine(xLeft, y, xLeft, y + BeamLength - 1, colour);
    media::drawLine(xRight, y, xRight, y + BeamLength - 1, colour);
}

// The beams stay in the columns they were fired from and always fly all
// their steps; a hit does not stop them.
void laserFlight(std::int16_t xLeft) {
    const NestedCall nested("laserFlight");
    const auto xRight = static_cast<std::int16_t>(xLeft + BeamGap);
    for (int y = FirstBeamRow; y >= LastBeamRow; y -= BeamRise) {
        waveStep();
        shipStepNoFire();
        drawBeams(xLeft, xRight, y, LaserColour);
        media::playTone(30 * y, 0.03f);
        if (media::getPixel(xLeft, y - 1) > 1) laserHit(BeamSide::Left);
        if (media::getPixel(xRight, y - 1) > 1) laserHit(BeamSide::Right);
        drawBeams(xLeft, xRight, y, 0);
    }
}

void step(bool canFire) {
    switch (readKeyCode()) {
        case LeftKey: moveLeft(); break;
        case RightKey: moveRight(); break;
        case FireKey:
            if (canFire) laserFlight(static_cast<std::int16_t>(state.shipX + LeftBeamOffset));
            break;
        case EscapeKey: gameOver();
        default: break;
    }
    drawShip();
}

}  // namespace

void shipStep() { step(true); }

void shipStepNoFire() { step(false); }

}  // namespace game
