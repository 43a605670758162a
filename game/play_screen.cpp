// The play screen with its status line, and the game's starry backgrounds.
// Star coordinates are single-precision: each product and sum is rounded to
// float once, and setPixel rounds the point to the nearest pixel.
#include "game/game.h"
#include "game/play.h"
#include "game/state.h"
#include "media/media.h"

namespace game {

namespace {

constexpr int FieldStarColour = 1;
constexpr int SecondStarColour = 9;
constexpr int StatusTextColour = 7;
constexpr int StatusRuleColour = 3;
constexpr std::int16_t ShipStartX = 139;

void printField(int column, const char* label, std::int16_t number) {
    media::locate(1, column);
    media::printText(label, false);
    media::printNumber(number);
}

void drawStatusRules() {
    media::drawLine(0, 0, 319, 0, StatusRuleColour);
    media::drawLine(0, 7, 319, 7, StatusRuleColour);
}

void scatterOneStar(int colour) {
    const float x = media::nextRandom() * 319.0f;
    const float y = media::nextRandom() * 199.0f;
    media::setPixel(x, y, colour);
}

}  // namespace

void drawPlayScreen() {
    media::clearScreen();
    for (int i = 0; i < 50; ++i) {
        const float x = media::nextRandom() * 319.0f;
        const float height = media::nextRandom() * 152.0f;  // rounded before the sum, never fused
        media::setPixel(x, height + 8.0f, FieldStarColour);
    }
    state.shipX = ShipStartX;
    media::putFrame(ShipFrame, ShipStartX, ShipY);
    drawStatusLine();
    state.waveId = 0;
}

// The rules are drawn after the text, whose cells would otherwise cut them.
void drawStatusLine() {
    media::setColour(StatusTextColour);
    printField(1, "SCORE:", state.score);
    printField(15, "HIGH:", state.highScore);
    printField(29, "Leben:", state.lives);
    drawStatusRules();
}

void refreshStatusLine(StatusField field) {
    media::setColour(StatusTextColour);
    if (field == StatusField::Score) {
        printField(1, "SCORE:", state.score);
    } else {
        printField(29, "Leben:", state.lives);
    }
    drawStatusRules();
}

void scatterStars(int count) {
    for (int i = 0; i < count; ++i) {
        scatterOneStar(FieldStarColour);
        scatterOneStar(SecondStarColour);
    }
}

void drawStarField() {
    for (const Star& star : starField) media::setPixel(star.x1, star.y1, FieldStarColour);
    for (const Star& star : starField) media::setPixel(star.x2, star.y2, SecondStarColour);
}

}  // namespace game
