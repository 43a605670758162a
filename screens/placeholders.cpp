// Minimal stand-ins for the screens that have not landed yet, so the game
// runs end to end. Each goes away when its real screen lands.
#include "media/media.h"
#include "media/platform.h"
#include "screens/screens.h"

namespace screens {

namespace {
std::string waitForKey() {
    for (;;) {
        std::string key = media::pollKey();
        if (!key.empty()) return key;
    }
}
}  // namespace

void introAndTitle() {}
void announceLevel(int) { media::clearScreen(); waitForKey(); }
void gameOverScreen() { waitForKey(); }
bool highScoreScreen() {
    for (;;) {
        const std::string key = waitForKey();
        if (key == "J" || key == "j") return true;
        if (key == "N" || key == "n") return false;
    }
}
void ending() {}
void farewell() { media::endProgram(0, "farewell"); }
void drawStarburst() {}
void drawTitleLogo() {}
void drawGameOverLettering() {}

}  // namespace screens
