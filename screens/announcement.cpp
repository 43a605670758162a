// The level announcement: a starry sky, LEVEL and the level's digit in
// outlined segment letters, the jingle, then a key.
#include "game/game.h"
#include "media/media.h"
#include "screens/artwork.h"
#include "screens/key_waits.h"
#include "screens/screens.h"
#include "screens/tunes.h"

namespace screens {

void announceLevel(int level) {
    media::clearScreen();
    game::scatterStars(100);
    media::setColour(LevelOutlineColour);
    drawLevelLettering();
    drawLevelDigit(level);
    playTune(LevelJingle);
    waitForKey();
}

}  // namespace screens
