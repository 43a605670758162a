// The way out: the text screen with the two credit lines, a falling sweep
// against a rising tone three times over, and the end of the program.
#include <string_view>

#include "media/media.h"
#include "screens/screens.h"

namespace screens {

namespace {

void printLine(std::string_view text, int colour) {
    media::setColour(colour);
    media::printText(text);
    // Also for the shell the game was started from: the window closes.
    media::echoToConsole(text, colour);
}

}  // namespace

void farewell() {
    media::setTextMode();
    printLine("Orbit Ranger", 12);
    printLine("-Jonas Wendelbrock 1993", 11);
    media::printText("");
    for (int i = 1; i <= 3; ++i) {
        for (int n = 150; n >= 100; --n) {
            media::playTone(n, 0.1f);
            media::playTone(200 * i, 0.1f);
        }
    }
    media::endProgram(0, "farewell");
}

}  // namespace screens
