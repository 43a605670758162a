// The alien's bomb: a warning, then a fall to the bottom of the play field
// during which the ship keeps moving and may fire. A bomb costs at most one
// life; a strike restarts the running wave, and the last life ends the game.
#include <cstdint>

#include "game/game.h"
#include "game/nesting.h"
#include "game/play.h"
#include "game/state.h"
#include "media/media.h"

namespace game {

namespace {

constexpr int BombColour = 12;
constexpr int BombLength = 5;
constexpr int LowestBombRow = 192;
constexpr int BombOffsetX = 19;  // from the alien's left edge
constexpr int BombOffsetY = 39;  // from the alien's top edge

void drawBomb(int x, int y, int colour) { media::drawLine(x, y, x, y + BombLength - 1, colour); }

// The ship's blast, after which its box is cleared down to the bottom row.
void blastShip() {
    for (int frequency = 60; frequency >= 40; --frequency) media::playTone(frequency, 0.1f);
    for (int frame = 1; frame <= 8; ++frame) {
        media::putFrame(frame, state.shipX, ShipY);
        media::delayLoop(150);
    }
    media::fillBox(state.shipX, ShipY, state.shipX + 39, 199, 0);
}

void strikeShip() {
    state.lives = static_cast<std::int16_t>(state.lives - 1);
    media::traceEvent("strike", {{"lives", state.lives}});
    refreshStatusLine(StatusField::Lives);
}

// The wave starts again from its first step, its alien cleared away.
void restartWave() {
    state.waveTick = 0;
    media::fillBox(state.alienX, state.alienY, state.alienX + 39, state.alienY + 39, 0);
    state.alienX = 0;
    state.alienY = 10;
}

}  // namespace

void dropBomb() {
    const NestedCall nested("dropBomb");
    bool armed = true;
    const int x = state.alienX + BombOffsetX;
    const int top = state.alienY + BombOffsetY;
    media::traceEvent("bombDrop", {{"column", x}, {"row", top}});
    for (int frequency = 100; frequency <= 200; frequency += 5) media::playTone(frequency, 0.05f);
    for (int y = top; y <= LowestBombRow; ++y) {
        shipStep();
        drawBomb(x, y, BombColour);
        if (media::getPixel(x, y + BombLength) > 1 && armed) {
            strikeShip();
            armed = false;
            blastShip();
            if (state.lives == 0) gameOver();
            restartWave();
        }
        drawBomb(x, y, 0);
    }
}

}  // namespace game
