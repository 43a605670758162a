// The ending: the last ship, the story told in lines of text, the animation
// over the stored star field with the ending's own picture banks, the credits
// under the complete title tune, "ENDE" and the wait for Enter.
#include <array>
#include <cmath>
#include <string_view>

#include "game/game.h"
#include "game/state.h"
#include "media/media.h"
#include "screens/key_waits.h"
#include "screens/screens.h"
#include "screens/tunes.h"

namespace screens {

namespace {

struct StoryLine {
    int column;
    std::string_view text;
    float pause;  // delayLoop limit after the line
};

// All on row 12 in colour 14, each over the one before.
constexpr std::array<StoryLine, 5> Story{{
    {13, "Etwas sp\x84ter,", 4000},
    {5, "als die Menschen auf der Erde", 5600},
    {5, "gerade in den Himmel starrten", 6000},
    {5, "     und auf die R\x81" "ckkehr     ", 5200},
    {8, "ihres Helden warteten...", 7200},
}};

// Something done after a given string of the title tune (counted 1..115).
struct CreditEvent {
    enum class Kind { ClearArea, Print };
    int afterString;
    Kind kind;
    int row = 0;
    int column = 0;
    int colour = -1;  // -1 keeps the current colour
    std::string_view text = {};
};

using CK = CreditEvent::Kind;

constexpr std::array<CreditEvent, 18> Credits{{
    {6, CK::ClearArea},
    {9, CK::Print, 21, 16, 15, "Das war"},
    {13, CK::Print, 21, 14, -1, "Orbit Ranger"},
    {21, CK::ClearArea},
    {23, CK::Print, 21, 16, -1, "Grafik:"},
    {26, CK::Print, 23, 11, -1, "Jonas Wendelbrock"},
    {37, CK::Print, 21, 13, -1, "Musik & Sound:"},
    {46, CK::ClearArea},
    {47, CK::Print, 21, 11, -1, "Schrift - Design:"},
    {50, CK::Print, 23, 8, -1, "Ute & Jonas Wendelbrock"},
    {61, CK::ClearArea},
    {64, CK::Print, 21, 7, -1, "Komplette Programmierung:"},
    {67, CK::Print, 23, 11, -1, "Jonas Wendelbrock"},
    {79, CK::Print, 21, 7, -1, "       \x9A" "berpr\x81" "fung:       "},
    {93, CK::ClearArea},
    {95, CK::Print, 23, 16, -1, "Tsch\x81" "ss!"},
    {107, CK::ClearArea},
    {115, CK::Print, 22, 18, 12, "ENDE"},
}};

void print(int row, int column, std::string_view text) {
    media::locate(row, column);
    media::printText(text);
}

// The stars of the stored field, then the object at (250, 50).
void endingBackdrop() {
    game::drawStarField();
    media::putFrame(9, 250, 50);
}

void clearCreditArea() { media::fillBox(0, 150, 319, 199, 0); }

void lastShipAndStory() {
    media::putFrame(0, game::state.shipX, 159);
    media::setColour(7);
    print(15, 13, "OK, das war's!");
    media::delayLoop(7000);

    media::clearScreen();
    media::loadMemoryImage("orh0.grh", media::frameStoreFrom(19));
    media::setColour(14);
    for (const StoryLine& line : Story) {
        print(12, line.column, line.text);
        media::delayLoop(line.pause);
    }
}

void animation() {
    media::loadMemoryImage("orh1.grh", media::frameStoreFrom(10));
    media::clearScreen();
    endingBackdrop();
    media::delayLoop(2400);

    // Frames 19..26 sinking from y 41 to 48.
    for (int i = 1; i <= 8; ++i) {
        media::putFrame(18 + i, 60, 40 + i);
        endingBackdrop();
        media::delayLoop(300);
    }
    // Frame 26 drifting down and right; x is the real m / 2 + 36, rounded by
    // putFrame half to even.
    for (int m = 49; m <= 100; ++m) {
        media::putFrame(26, static_cast<float>(m) / 2.0f + 36.0f, static_cast<float>(m));
        endingBackdrop();
        if (m == 60) {
            media::setColour(6);
            print(23, 13, "Da ist er ja!");
        }
        if (m == 90) {
            print(23, 13, "             ");
            media::setColour(2);
        }
        if (m == 99) print(23, 13, "Unser Retter!");
        media::delayLoop(100);
    }
    for (int o = 101; o <= 120; ++o) {
        media::putFrame(10, o - 14, o);
        endingBackdrop();
        media::delayLoop(100);
    }
    // Frame 11 rising one pixel every second step, slowing down.
    for (int t = 107; t <= 160; ++t) {
        const int y = 120 - static_cast<int>(std::floor(t / 2.0 - 54.0));
        media::putFrame(11, t, y);
        endingBackdrop();
        if (t == 120) print(23, 13, "              ");
        media::delayLoop(static_cast<float>(10 * (t - 97)));
    }
    media::delayLoop(4000);
    for (int i = 3; i <= 9; ++i) {
        media::putFrame(9 + i, 137, 94);
        endingBackdrop();
        media::delayLoop(150);
    }
}

void runCreditEvents(int afterString) {
    for (const CreditEvent& event : Credits) {
        if (event.afterString != afterString) continue;
        if (event.kind == CK::ClearArea) {
            clearCreditArea();
            continue;
        }
        media::locate(event.row, event.column);
        if (event.colour >= 0) media::setColour(event.colour);
        media::printText(event.text);
    }
}

void credits() {
    int position = 0;
    for (std::string_view music : TitleTune) {
        media::playMusic(music);
        runCreditEvents(++position);
    }
}

}  // namespace

void ending() {
    media::traceEvent("ending");
    lastShipAndStory();
    animation();
    credits();
    media::loadMemoryImage("expld.grh", media::frameStoreFrom(19));
    media::loadMemoryImage("alien.grh", media::frameStoreFrom(10));
    waitForEnter();
    game::state.waveTick = 0;
}

}  // namespace screens
