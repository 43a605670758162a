// The flows through the screens: how keys end the title, the prompt's
// answers, the high-score save, the ending's wait for Enter, and the stop on
// a missing or short bank file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/game.h"
#include "game/state.h"
#include "media/media.h"
#include "media/platform.h"
#include "media/text/glyphs.h"
#include "screens/screens.h"
#include "tests/screens/scenario.h"

namespace screens_test {
namespace {

// Palette entry 12 at rest and while flashing, in 6-bit components (0..63).
constexpr media::Rgb6 DefaultLightRed{63, 21, 21};
constexpr media::Rgb6 FlashRed{63, 0, 0};

bool same(media::Rgb6 a, media::Rgb6 b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Reads back `length` character cells of the graphics screen's text grid
// from (row, column), by their glyph shapes; '?' for a cell that matches none.
// On row 1 the top and bottom pixel rows of a cell are left out: the status
// rules cross them.
std::string readCells(const Outcome& o, int row, int column, int length) {
    // Rows and columns count from 1, and a cell's top-left pixel is (8 * (column - 1), 8 * (row -
    // 1)); row 17, column 3 starts at (16, 128).
    const int firstLine = row == 1 ? 1 : 0, lastLine = row == 1 ? 6 : 7;
    std::string text;
    for (int c = column; c < column + length; ++c) {
        char found = '?';
        // Tries the printable characters in order and keeps the first whose glyph matches, so an
        // empty cell reads as a space.
        for (int ch = 32; ch < 127 && found == '?'; ++ch) {
            const std::uint8_t* glyph = media::glyph8x8(static_cast<std::uint8_t>(ch));
            bool match = true;
            for (int i = firstLine; i <= lastLine && match; ++i) {
                for (int j = 0; j < 8 && match; ++j) {
                    // Bit 7 is the glyph's leftmost pixel; any non-zero colour counts as set.
                    const bool set = (glyph[i] >> (7 - j)) & 1;
                    match = set == (o.pixel(8 * (c - 1) + j, 8 * (row - 1) + i) != 0);
                }
            }
            if (match) found = static_cast<char>(ch);
        }
        text += found;
    }
    return text;
}

// `untilPoll` stops the run at that poll with the reason "poll".
Outcome run(void (*program)(), const std::string& keys, std::optional<std::uint64_t> untilPoll = std::nullopt,
            DataFolder data = {}) {
    Scenario scenario;
    scenario.program = program;
    scenario.keyScript = keys;
    scenario.untilPoll = untilPoll;
    scenario.data = data;
    return runScenario(scenario);
}

void titleThenStop() {
    media::setGraphicsMode();
    screens::introAndTitle();
    media::endProgram(0, "title over");
}

// ---- Intro and title ----------------------------------------------------------------

TEST(Title, AKeyWaitingBeforeTheTuneEndsItAtOnce) {
    struct Case {
        const char* keys;
        std::string skipKey;
    };
    // The second case shows only the first key typed during the label becomes skipKey.
    const Case cases[] = {
        {"poll 2 char:x", ""},                 // typed after the label
        {"poll 1 char:a\npoll 1 char:b", "a"},  // two keys during the label
        {"poll 1 char:+\npoll 1 space", "+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const Outcome o = run(titleThenStop, c.keys);
        EXPECT_EQ(o.reason, "title over");
        EXPECT_EQ(o.skipKey, c.skipKey);
        // The title ended at poll 2, before any music.
        EXPECT_EQ(o.polls, 2u);
        EXPECT_TRUE(o.sounds.empty()) << "no music";
        EXPECT_TRUE(same(o.display->palette[12], DefaultLightRed));
        EXPECT_EQ(o.pixel(160, 100), 14) << "the logo is drawn";
    }
}

TEST(Title, FlashesAfterTheWholeTuneUntilAKeyThenRestoresTheRays) {
    // Poll 1 reads skipKey, polls 2..116 come before the 115 strings, 117 on
    // are the flashing's, one per cyan-and-red cycle.
    const Outcome flashing = run(titleThenStop, "", 118);
    EXPECT_EQ(flashing.reason, "poll");
    EXPECT_FALSE(flashing.sounds.empty());
    EXPECT_TRUE(same(flashing.display->palette[12], FlashRed));

    // A key at the first flashing poll, at the next, or later, each ends the title.
    for (const char* keys : {"poll 117 char:+", "poll 118 enter", "poll 125 left"}) {
        SCOPED_TRACE(keys);
        const Outcome o = run(titleThenStop, keys);
        EXPECT_EQ(o.reason, "title over");
        EXPECT_EQ(o.skipKey, "") << "a key at the title never becomes skipKey";
        EXPECT_TRUE(same(o.display->palette[12], DefaultLightRed));
    }
}

TEST(Title, AnExtendedKeyDuringTheLabelIsTakenWholeAsSkipKey) {
    const Outcome o = run(titleThenStop, "poll 1 left\npoll 2 space");
    // The expected string is built with length 2 so its leading NUL byte is kept.
    EXPECT_EQ(o.skipKey, std::string("\0K", 2));
    EXPECT_EQ(o.polls, 2u);
}

// ---- Game over and the prompt ----------------------------------------------------------

std::int16_t scoreToSet = 0, highScoreToSet = 0;

void highScoreThenStop() {
    media::setGraphicsMode();
    game::state.score = scoreToSet;
    game::state.highScore = highScoreToSet;
    game::state.lives = 4;
    game::state.shipX = 139;
    game::state.alienX = -7;
    game::state.alienY = 300;
    // A false answer goes through farewell(), which ends with its own reason "farewell"; otherwise
    // the run ends with "again".
    const bool again = screens::highScoreScreen();
    if (!again) screens::farewell();
    media::endProgram(0, "again");
}

TEST(HighScoreScreen, OnlyAScoreAboveTheHighScoreIsCongratulatedAndSaved) {
    struct Case {
        std::int16_t score, highScore;
        bool beaten;
    };
    // An equal score is not a beaten one, and a negative high score is beaten by 1.
    for (const Case c : {Case{120, 120, false}, Case{0, 0, false}, Case{119, 120, false}, Case{130, 120, true},
                         Case{1, -5, true}}) {
        SCOPED_TRACE(testing::Message() << c.score << " against " << c.highScore);
        scoreToSet = c.score;
        highScoreToSet = c.highScore;
        DataFolder data;
        data.storedHighScore = 120;
        const Outcome o = run(highScoreThenStop, "poll 1 char:J", std::nullopt, data);
        ASSERT_EQ(o.reason, "again");
        EXPECT_EQ(o.state.highScore, c.beaten ? c.score : c.highScore);
        // The stored score file with 120, as it must stay when no record is set.
        const std::vector<std::uint8_t> untouched{0xFD, 0, 0, 0, 0, 10, 0, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(readCells(o, 3, 9, 21) == "G R A T U L A T I O N", c.beaten);
        EXPECT_EQ(readCells(o, 17, 3, 21), "Nochmal spielen<J/N>?");
        if (!c.beaten) {
            EXPECT_EQ(o.tones(), 0);
            EXPECT_EQ(o.scoreFile, untouched);
            EXPECT_TRUE(o.traces.empty());
            continue;
        }
        // 21 pairs climbing from 1000/850 Hz to 2000/1850 Hz.
        ASSERT_EQ(o.tones(), 42);
        for (int i = 0; i < 21; ++i) {
            EXPECT_EQ(o.sounds[static_cast<std::size_t>(2 * i)].frequency, 1000 + 50 * i);
            EXPECT_EQ(o.sounds[static_cast<std::size_t>(2 * i + 1)].frequency, 850 + 50 * i);
        }
        // The payload as the state held it: highScore, lives, shipX, alienX, alienY.
        const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
        const auto hi = [](int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); };
        // 16-bit values little-endian: -7 is F9 FF and 300 is 2C 01. Bytes 1 and 2 are copied from
        // the file itself and so go unchecked.
        const std::vector<std::uint8_t> saved{0xFD, o.scoreFile.at(1), o.scoreFile.at(2), lo(43368), hi(43368), 10, 0,
                                              lo(c.score), hi(c.score), 4, 0, 139, 0, lo(-7), hi(-7), lo(300), hi(300)};
        EXPECT_EQ(o.scoreFile, saved);
        ASSERT_EQ(o.traces.size(), 1u);
        EXPECT_EQ(o.traces[0], "highScoreSaved score=" + std::to_string(c.score));
    }
}

TEST(HighScoreScreen, ThePromptTakesOnlyJAndN) {
    struct Case {
        const char* answer;
        const char* reason;
    };
    scoreToSet = 0;
    highScoreToSet = 0;
    for (const Case c : {Case{"char:N", "farewell"}, Case{"char:n", "farewell"}, Case{"char:J", "again"},
                         Case{"char:j", "again"}}) {
        SCOPED_TRACE(c.answer);
        // Each of the first five keys is read and ignored; the answer at poll 6 decides, and the
        // poll count shows every key was read.
        const std::string keys = std::string("poll 1 char:x\npoll 2 left\npoll 3 enter\npoll 4 space\npoll 5 code:74,0\n") +
                                 "poll 6 " + c.answer;
        const Outcome o = run(highScoreThenStop, keys);
        EXPECT_EQ(o.reason, c.reason);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.polls, 6u);
    }
}

TEST(GameOver, EscDuringAFlightReachesThePromptAndJStartsACleanGame) {
    // Poll 1 reads skipKey, 2 ends the title, 3 the announcement; the first
    // ship step fires (4), ESC comes in the flight's first step (5), a key
    // ends the game-over screen (6) and J answers the prompt (7).
    const std::string keys = "poll 2 char:x\npoll 3 space\npoll 4 space\npoll 5 esc\npoll 6 space\npoll 7 char:J\n";
    // Stopping at poll 7 shows the prompt; the run to poll 8 shows the game after J.
    const Outcome prompt = run(game::startUp, keys, 7);
    // The prompt on a fresh starry screen; the lettering is gone.
    EXPECT_EQ(readCells(prompt, 17, 3, 21), "Nochmal spielen<J/N>?");
    // The prompt's screen has no colour 12 along row 72, so the game-over lettering is gone.
    for (int x = 70; x < 231; ++x) EXPECT_NE(prompt.pixel(x, 72), 12) << x;
    EXPECT_EQ(prompt.state.waveTick, 0);

    const Outcome again = run(game::startUp, keys, 8);
    EXPECT_EQ(again.state.score, 0);
    EXPECT_EQ(again.state.lives, 5);
    EXPECT_EQ(again.state.waveTick, 0);
    EXPECT_EQ(again.pixel(25, 80), 10) << "the first announcement of the new game";
}

TEST(GameOver, EscInsideABombFallReachesThePrompt) {
    // Without shooting, the second wave of level 1 drops bombs; find the
    // first drop, then press ESC while that bomb falls.
    const std::string start = "poll 2 char:x\npoll 3 space\n";
    // A first run to 60 s of virtual time finds the first bombDrop trace and its time.
    Scenario watch;
    watch.program = game::startUp;
    watch.keyScript = start;
    watch.untilTime = 60;
    const Outcome watched = runScenario(watch);
    const auto drop = std::find_if(watched.traces.begin(), watched.traces.end(),
                                   [](const std::string& t) { return t.rfind("bombDrop", 0) == 0; });
    ASSERT_NE(drop, watched.traces.end());
    const double dropTime = watched.traceTimes[static_cast<std::size_t>(drop - watched.traces.begin())];

    Scenario escape = watch;
    // The keys come by virtual time: ESC 10 ms after the drop, and space 5 s later to leave the
    // game-over screen.
    escape.keyScript = start + "at " + std::to_string(dropTime + 0.01) + " esc\nat " +
                       std::to_string(dropTime + 5) + " space\n";
    escape.untilTime = dropTime + 10;
    const Outcome o = runScenario(escape);
    ASSERT_GE(o.traces.size(), 2u);
    // The drop is followed straight by gameOver, with no trace from the bomb in between.
    EXPECT_EQ(o.traces[o.traces.size() - 2], *drop);
    EXPECT_EQ(o.traces.back(), "gameOver") << "no strike: the fall never went on";
    EXPECT_EQ(readCells(o, 17, 3, 21), "Nochmal spielen<J/N>?");
}

TEST(GameOver, ABeatenHighScoreIsSavedAndCarriedIntoTheNextGame) {
    // Fire now and then until the first hit, then ESC; J at the prompt.
    std::string firing = "poll 2 char:x\npoll 3 space\n";
    // Space every 40 polls, from poll 4 up to 3964.
    for (int n = 4; n < 4000; n += 40) firing += "poll " + std::to_string(n) + " space\n";
    Scenario watch;
    watch.program = game::startUp;
    watch.keyScript = firing;
    watch.untilPoll = 4000;
    const Outcome watched = runScenario(watch);
    const auto hit = std::find_if(watched.traces.begin(), watched.traces.end(),
                                  [](const std::string& t) { return t.rfind("hit", 0) == 0; });
    ASSERT_NE(hit, watched.traces.end());
    const double hitTime = watched.traceTimes[static_cast<std::size_t>(hit - watched.traces.begin())];

    Scenario play = watch;
    // ESC half a second after the first hit, J at +20 s and space at +25 s. The poll stop is
    // cleared so only the time limit ends this run.
    play.keyScript = firing + "at " + std::to_string(hitTime + 0.5) + " esc\nat " + std::to_string(hitTime + 20) +
                     " char:J\nat " + std::to_string(hitTime + 25) + " space\n";
    play.untilPoll.reset();
    play.untilTime = hitTime + 30;
    const Outcome o = runScenario(play);
    const std::int16_t points = o.state.highScore;
    EXPECT_GT(points, 0);
    EXPECT_EQ(std::count(o.traces.begin(), o.traces.end(), "highScoreSaved score=" + std::to_string(points)), 1);
    EXPECT_EQ(std::count(o.traces.begin(), o.traces.end(), "levelStart level=1"), 2) << "a second game began";
    ASSERT_EQ(o.scoreFile.size(), 17u);
    // Bytes 7 and 8, little-endian, hold the saved score.
    EXPECT_EQ(o.scoreFile[7] | (o.scoreFile[8] << 8), points);
    EXPECT_EQ(o.state.lives, 5);
    EXPECT_LT(o.state.score, points) << "the new game starts again from 0";
    EXPECT_EQ(readCells(o, 1, 15, 5), "HIGH:");
    const std::string field = " " + std::to_string(points) + " ";
    EXPECT_EQ(readCells(o, 1, 20, static_cast<int>(field.size())), field) << "the new game's status line";
}

TEST(Farewell, LeavesTheTwoLinesOnTheTextScreenAndPlaysItsTones) {
    const Outcome o = run([] {
        media::setGraphicsMode();
        screens::farewell();
    }, "");
    EXPECT_EQ(o.reason, "farewell");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.display->mode, media::DisplayMode::Text);
    // The text buffer holds 80 cells a row; trailing spaces are trimmed.
    auto row = [&o](int r) {
        std::string text;
        for (int c = 0; c < media::TextColumns; ++c) text += static_cast<char>(o.display->text[static_cast<std::size_t>(r * 80 + c)].character);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(row(0), "Orbit Ranger");
    EXPECT_EQ(row(1), "-Jonas Wendelbrock 1993");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(o.display->text[0].colour, 12);
    EXPECT_EQ(o.display->text[80].colour, 11);
    // Three falling sweeps 150..100 Hz against 200, 400 and 600 Hz.
    ASSERT_EQ(o.tones(), 306);
    std::size_t k = 0;
    for (int i = 1; i <= 3; ++i) {
        for (int n = 150; n >= 100; --n) {
            EXPECT_EQ(o.sounds[k++].frequency, n);
            EXPECT_EQ(o.sounds[k++].frequency, 200 * i);
        }
    }
}

// ---- The ending --------------------------------------------------------------------------

void endingThenStop() {
    // The game's three banks are loaded into the frame store at frames 0, 10 and 19 first, and
    // waveTick is set to 77 so the test can see whether the ending resets it.
    media::setGraphicsMode();
    media::loadMemoryImage("ship.grh", media::frameStoreFrom(0));
    media::loadMemoryImage("alien.grh", media::frameStoreFrom(10));
    media::loadMemoryImage("expld.grh", media::frameStoreFrom(19));
    game::state.shipX = 139;
    game::state.waveTick = 77;
    screens::ending();
    media::endProgram(0, "ending over");
}

// The same byte offset inside each frame, used as one colour sample per frame.
int framePixel(const Outcome& o, int frame) {
    return o.frameStore.at(static_cast<std::size_t>(frame * media::FrameBytes + 4 + 40 * 20 + 10));
}

TEST(Ending, EnterTypedDuringTheCreditsEndsTheWaitRightAfterTheReloads) {
    // The credits run from about 41 s to 80 s into this scenario.
    const Outcome o = run(endingThenStop, "at 50 char:x\nat 55 left\nat 60 enter\nat 61 char:y");
    EXPECT_EQ(o.reason, "ending over");
    EXPECT_EQ(o.polls, 3u) << "x and the arrow are dropped, Enter ends the wait";
    EXPECT_EQ(o.state.waveTick, 0);
    EXPECT_FALSE(o.sounds.empty());
    // The game's own aliens and blasts are back; ship and frame 9 never left.
    for (int frame = 0; frame < media::FrameCount; ++frame) EXPECT_EQ(framePixel(o, frame), GameFrameColour(frame)) << frame;
}

TEST(Ending, WaitsForEnterOnly) {
    // None of these keys is Enter, so at poll 4 the ending is still waiting and waveTick is
    // untouched.
    const Outcome o = run(endingThenStop, "poll 1 char:x\npoll 2 space\npoll 3 code:0,28", 4);
    EXPECT_EQ(o.reason, "poll");
    EXPECT_EQ(o.state.waveTick, 77) << "still waiting";
}

// ---- Missing and short bank files --------------------------------------------------------------

TEST(BankFiles, AMissingOrShortBankStopsTheProgram) {
    struct Case {
        const char* what;
        void (*program)();
        DataFolder data;
        const char* message;
    };
    // A fresh DataFolder with one bank, picked by pointer to member, marked as absent.
    auto missing = [](bool DataFolder::*bank) {
        DataFolder d;
        d.*bank = false;
        return d;
    };
    // A fresh DataFolder with the named file cut to `size` bytes.
    auto shortened = [](const char* name, std::size_t size) {
        DataFolder d;
        d.shortened.push_back({name, size});
        return d;
    };
    const Case cases[] = {
        {"intro without expld.grh", titleThenStop, missing(&DataFolder::expldBank), "File not found"},
        {"intro without alien.grh", titleThenStop, missing(&DataFolder::alienBank), "File not found"},
        {"intro without ship.grh", titleThenStop, missing(&DataFolder::shipBank), "File not found"},
        {"intro with a cut alien.grh", titleThenStop, shortened("alien.grh", 1000), "Bad file mode"},
        {"intro with a ship.grh of 6 bytes", titleThenStop, shortened("ship.grh", 6), "Bad file mode"},
        {"ending without orh0.grh", endingThenStop, missing(&DataFolder::orh0Bank), "File not found"},
        {"ending with a cut orh1.grh", endingThenStop, shortened("orh1.grh", 5000), "Bad file mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = run(c.program, "", std::nullopt, c.data);
        // Each case must stop the program with status 1 and its own message.
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.fatalMessage, c.message);
    }
}

}  // namespace
}  // namespace screens_test
