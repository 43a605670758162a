// The end of a game: the GAME OVER lettering over the play screen, then the
// high-score screen with its congratulation, the save and the play-again
// prompt.
#include <string>

#include "game/game.h"
#include "game/high_score.h"
#include "game/state.h"
#include "media/media.h"
#include "screens/artwork.h"
#include "screens/key_waits.h"
#include "screens/screens.h"
#include "screens/tunes.h"

namespace screens {

namespace {

void congratulate() {
    media::locate(3, 9);
    media::setColour(12);
    media::printText("G R A T U L A T I O N");
    media::locate(8, 11);
    media::setColour(10);
    media::printText("Du hast eine neue");
    media::locate(10, 8);
    media::printText("H\x94" "chstpunktzahl erreicht!");
    // 21 rising pairs, 1000/850 Hz up to 2000/1850 Hz.
    for (int f = 1000; f <= 2000; f += 50) {
        media::playTone(f, 1);
        media::playTone(f - 150, 1);
    }
}

void saveHighScore() {
    const game::HighScorePayload payload = game::encodeHighScorePayload(game::state);
    media::saveMemoryImage(game::HighScoreFileName, payload, game::HighScoreOffsetWord);
    media::traceEvent("highScoreSaved", {{"score", game::state.highScore}});
}

}  // namespace

void gameOverScreen() {
    media::setColour(GameOverOutlineColour);
    game::state.waveTick = 0;
    drawGameOverLettering();
    playTune(GameOverTune);
    waitForKey();
}

bool highScoreScreen() {
    media::clearScreen();
    game::scatterStars(50);
    if (game::state.score > game::state.highScore) {
        congratulate();
        game::state.highScore = game::state.score;
        saveHighScore();
    }
    media::locate(17, 3);
    media::setColour(3);
    media::printText("Nochmal spielen<J/N>?");
    for (;;) {
        const std::string key = media::pollKey();
        if (key == "N" || key == "n") return false;
        if (key == "J" || key == "j") return true;
    }
}

}  // namespace screens
