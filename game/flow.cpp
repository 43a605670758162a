// The program as a whole: start-up, then game after game. A game ends either
// through the ending (runLevels returns) or through gameOver, which throws
// GameOverSignal from whatever depth of nested steps it is called in; both
// lead to the high-score screen and its play-again prompt. Unwinding to this
// loop abandons everything that was running, so games follow one another
// without growing the stack.
#include <array>
#include <cstdint>

#include "game/game.h"
#include "game/high_score.h"
#include "game/play.h"
#include "game/state.h"
#include "media/media.h"
#include "screens/screens.h"

namespace game {

namespace {

// The loaded bytes go into the state even when a short file stops the
// program inside the load: the stop unwinds through here after the bytes the
// file held were stored.
class StoreIntoState {
public:
    explicit StoreIntoState(const HighScorePayload& payload) : payload_(payload) {}
    ~StoreIntoState() { decodeHighScorePayload(payload_, state); }
    StoreIntoState(const StoreIntoState&) = delete;
    StoreIntoState& operator=(const StoreIntoState&) = delete;

private:
    const HighScorePayload& payload_;
};

// Only highScore of the loaded words survives: the others are set afresh
// before anything reads them. Bytes the file does not hold keep their values.
void loadHighScore() {
    HighScorePayload payload = encodeHighScorePayload(state);
    const StoreIntoState store(payload);
    media::loadMemoryImage(HighScoreFileName, payload);
}

void fillStarField() {
    for (Star& star : starField) {
        star.x1 = media::nextRandom() * 319.0f;
        star.y1 = media::nextRandom() * 199.0f;
        star.x2 = media::nextRandom() * 319.0f;
        star.y2 = media::nextRandom() * 199.0f;
    }
}

// Plays one game to its end: the ending, or the game-over screen.
void playGame() {
    newGame();
    try {
        runLevels();
    } catch (const GameOverSignal&) {
        screens::gameOverScreen();
    }
}

}  // namespace

void startUp() {
    media::setGraphicsMode();
    screens::introAndTitle();
    loadHighScore();
    fillStarField();
    for (;;) {
        playGame();
        if (!screens::highScoreScreen()) screens::farewell();
    }
}

void newGame() {
    state.lives = skipKey == std::string(1, BonusCharacter) ? 100 : 5;
    state.score = 0;
}

void gameOver() {
    media::traceEvent("gameOver");
    state.waveTick = 0;
    throw GameOverSignal{};
}

}  // namespace game
