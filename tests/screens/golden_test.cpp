// Golden pictures of every screen, rendered headless and compared colour
// index by colour index with the pictures in the golden folder. To renew
// them after a deliberate change, run with ORANGER_UPDATE_GOLDEN=1 and look
// at every picture before committing it.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/state.h"
#include "media/media.h"
#include "media/platform.h"
#include "screens/screens.h"
#include "tests/screens/golden.h"
#include "tests/screens/scenario.h"

namespace screens_test {
namespace {

void loadGameBanks() {
    media::loadMemoryImage("ship.grh", media::frameStoreFrom(0));
    media::loadMemoryImage("alien.grh", media::frameStoreFrom(10));
    media::loadMemoryImage("expld.grh", media::frameStoreFrom(19));
}

// A play screen in the middle of a game: score, high score, lives, the ship
// moved off its start.
void playScreen() {
    game::state.score = 1230;
    game::state.highScore = 4560;
    game::state.lives = 3;
    game::drawPlayScreen();
    game::state.shipX = 200;
    media::fillBox(139, 159, 178, 199, 0);
    media::putFrame(0, game::state.shipX, 159);
}

Outcome run(void (*program)(), std::optional<std::uint64_t> untilPoll, DataFolder data = {}) {
    Scenario scenario;
    scenario.program = program;
    scenario.untilPoll = untilPoll;
    scenario.data = data;
    return runScenario(scenario);
}

TEST(Golden, IntroLabelAtFullWhite) {
    // Without the blast bank the intro stops right after the fade-in, with
    // the label in white; the error report below it is not part of this
    // picture.
    DataFolder data;
    data.expldBank = false;
    const Outcome o = run([] {
        media::setGraphicsMode();
        screens::introAndTitle();
    }, std::nullopt, data);
    EXPECT_EQ(o.fatalMessage, "File not found");
    EXPECT_EQ(compareWithGolden("intro-label.png", graphicsImage(*o.display), 13 * 8), "");
}

TEST(Golden, TitleAfterTheLogo) {
    const Outcome o = run([] {
        media::setGraphicsMode();
        screens::introAndTitle();
    }, 2);
    EXPECT_EQ(compareWithGolden("title.png", graphicsImage(*o.display)), "");
}

int announcedLevel = 0;

TEST(Golden, LevelAnnouncements) {
    for (announcedLevel = 1; announcedLevel <= 6; ++announcedLevel) {
        SCOPED_TRACE(announcedLevel);
        const Outcome o = run([] {
            media::setGraphicsMode();
            screens::announceLevel(announcedLevel);
        }, 1);
        EXPECT_EQ(compareWithGolden("level-" + std::to_string(announcedLevel) + ".png", graphicsImage(*o.display)),
                  "");
    }
}

TEST(Golden, GameOverOverThePlayScreen) {
    const Outcome o = run([] {
        media::setGraphicsMode();
        loadGameBanks();
        playScreen();
        screens::gameOverScreen();
    }, 1);
    EXPECT_EQ(compareWithGolden("game-over.png", graphicsImage(*o.display)), "");
}

TEST(Golden, HighScoreScreenWithCongratulation) {
    const Outcome o = run([] {
        media::setGraphicsMode();
        game::state.score = 130;
        game::state.highScore = 120;
        screens::highScoreScreen();
    }, 1);
    EXPECT_EQ(compareWithGolden("high-score-beaten.png", graphicsImage(*o.display)), "");
}

TEST(Golden, HighScoreScreenWithoutCongratulation) {
    const Outcome o = run([] {
        media::setGraphicsMode();
        game::state.score = 120;
        game::state.highScore = 120;
        screens::highScoreScreen();
    }, 1);
    EXPECT_EQ(compareWithGolden("high-score-not-beaten.png", graphicsImage(*o.display)), "");
}

// The ending's backdrop, filled as start-up fills it.
void fillStarField() {
    for (game::Star& star : game::starField) {
        star.x1 = media::nextRandom() * 319;
        star.y1 = media::nextRandom() * 199;
        star.x2 = media::nextRandom() * 319;
        star.y2 = media::nextRandom() * 199;
    }
}

void endingAfterPlay() {
    media::setGraphicsMode();
    loadGameBanks();
    fillStarField();
    playScreen();
    screens::ending();
}

TEST(Golden, EndingFirstWords) {
    // Stopped two seconds in: the setup takes milliseconds, and the first
    // words stay alone for 7000 delay iterations (3.5 s) before the clearing.
    Scenario scenario;
    scenario.program = endingAfterPlay;
    scenario.untilTime = 2.0;
    const Outcome o = runScenario(scenario);
    EXPECT_EQ(o.reason, "time");
    EXPECT_EQ(compareWithGolden("ending-first-words.png", graphicsImage(*o.display)), "");
}

TEST(Golden, EndingLastLineOfTheStory) {
    DataFolder data;
    data.orh1Bank = false;
    const Outcome o = run(endingAfterPlay, std::nullopt, data);
    EXPECT_EQ(o.fatalMessage, "File not found");
    EXPECT_EQ(compareWithGolden("ending-story.png", graphicsImage(*o.display), 12 * 8), "");
}

TEST(Golden, EndingAnimationWithTheFirstCall) {
    // Stopped in the descent of frame 26 between m = 60 and m = 89, while
    // "Da ist er ja!" is shown: about 21.7 s to 24 s into the run with the
    // media layer's pacing costs.
    Scenario scenario;
    scenario.program = endingAfterPlay;
    scenario.untilTime = 22.8;
    const Outcome o = runScenario(scenario);
    EXPECT_EQ(o.reason, "time");
    int calling = 0;
    for (int x = 96; x < 200; ++x) calling += o.pixel(x, 180) == 6;
    EXPECT_GT(calling, 0) << "the text is on the screen";
    EXPECT_EQ(compareWithGolden("ending-animation.png", graphicsImage(*o.display)), "");
}

TEST(Golden, EndingWaitingForEnter) {
    const Outcome o = run(endingAfterPlay, 1);
    EXPECT_EQ(compareWithGolden("ending-ende.png", graphicsImage(*o.display)), "");
}

TEST(Golden, FarewellTextScreen) {
    const Outcome o = run([] {
        media::setGraphicsMode();
        screens::farewell();
    }, std::nullopt);
    EXPECT_EQ(o.reason, "farewell");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(compareWithGolden("farewell.png", textImage(*o.display)), "");
}

}  // namespace
}  // namespace screens_test
