// Whole games through the program's entry: the level sequence, scoring, game
// over and the next game, the bonus lives, the high-score payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <optional>
#include <vector>

#include "game/game.h"
#include "game/high_score.h"
#include "game/level_schedule.h"
#include "game/play.h"
#include "game/state.h"
#include "game_harness.h"
#include "media/media.h"
#include "media/platform.h"

namespace {

using gametest::AlienArt;
using gametest::Harness;
using gametest::press;
using gametest::ShipArt;
using gametest::TestFiles;

// One new-game case: the skip key left in game::skipKey and the lives newGame must then give.
struct LivesCase {
    std::string skipKey;
    std::int16_t lives;
};

// Describes the case by the key's length rather than its bytes, two of which are a NUL and the
// bonus character.
void PrintTo(const LivesCase& c, std::ostream* os) { *os << "skipKey of " << c.skipKey.size() << " chars"; }

class NewGame : public ::testing::TestWithParam<LivesCase> {};

// Starts from score 300 and no lives, so both checks show that newGame reset them; skipKey is
// cleared afterwards because every later test shares it.
TEST_P(NewGame, GivesHundredLivesOnlyForTheBonusCharacterAlone) {
    game::skipKey = GetParam().skipKey;
    game::state.score = 300;
    game::state.lives = 0;
    game::newGame();
    EXPECT_EQ(game::state.lives, GetParam().lives);
    EXPECT_EQ(game::state.score, 0);
    game::skipKey.clear();
}

// Only the one-character key equal to game::BonusCharacter gives 100 lives; the empty,
// NUL-prefixed, doubled and other keys give 5.
INSTANTIATE_TEST_SUITE_P(
    SkipKeys, NewGame,
    ::testing::Values(LivesCase{"", 5}, LivesCase{std::string(1, game::BonusCharacter), 100},
                      LivesCase{std::string{'\0', game::BonusCharacter}, 5},  // an extended key
                      LivesCase{std::string(2, game::BonusCharacter), 5}, LivesCase{"j", 5}));

// Worked numbers: 10070 is 0x2756, stored low byte first as 0x56, 0x27; alienX -2 becomes 0xFE,
// 0xFF in two's complement. waveId is not among the five words, so the decoded state keeps its
// default 0.
TEST(HighScorePayload, FiveLittleEndianWordsFromHighScoreToAlienY) {
    game::GameState state;
    state.waveId = 7;
    state.highScore = 10070;
    state.lives = 100;
    state.shipX = 139;
    state.alienX = -2;
    state.alienY = 45;
    const game::HighScorePayload payload = game::encodeHighScorePayload(state);
    EXPECT_EQ(payload, (game::HighScorePayload{0x56, 0x27, 100, 0, 139, 0, 0xFE, 0xFF, 45, 0}));

    game::GameState loaded;
    game::decodeHighScorePayload(payload, loaded);
    EXPECT_EQ(loaded.highScore, 10070);
    EXPECT_EQ(loaded.lives, 100);
    EXPECT_EQ(loaded.shipX, 139);
    EXPECT_EQ(loaded.alienX, -2);
    EXPECT_EQ(loaded.alienY, 45);
    EXPECT_EQ(loaded.waveId, 0);
}

// Plays whole programs: answers every wait outside play, and during play
// either does nothing, or steers under the alien and fires (never during a
// flight or a fall), or presses ESC.
class Player {
public:
    // Idle presses nothing during play; Shooter steers and fires through shoot().
    enum class Style { Idle, Shooter };

    // Takes over the harness's onTrace and onPoll, so a test that adds its own trace handler must
    // build the Player first and call the captured one. Trace events drive playing_: a wave start
    // begins play, a level start or game over ends it, and each start of level 1 counts a game.
    explicit Player(Harness& harness) {
        harness.onTrace = [this](const gametest::TraceRecord& record) {
            if (record.type == "waveStart") playing_ = true;
            if (record.type == "levelStart") playing_ = false;
            if (record.type == "levelStart" && record.fields.at("level") == 1) ++gamesStarted_;
            if (record.type == "gameOver") playing_ = false;
        };
        harness.onPoll = [this](std::uint64_t) { poll(); };
    }

    Style style = Style::Idle;
    int gamesToPlay = 1;  // "J" at the prompt until this many games have started, then "N"
    // Asked on each play poll; returning true presses ESC and skips the style for that poll.
    std::function<bool()> pressEscape = nullptr;  // during play, before the style acts
    // Called on each play poll before pressEscape, so tests can sample state mid-play.
    std::function<void()> onPlayPoll = nullptr;

private:
    // Runs on every counted poll and returns at once while a flight or fall is nested, so no key
    // ever lands inside one.
    void poll() {
        const game::GameState& s = game::state;
        if (game::nestingDepth > 0) return;
        if (s.waveId == 0 || !playing_) {
            // Enter for the ending's wait, the answer for the prompt; either
            // serves a key wait.
            answerNext_ = !answerNext_;
            // answerNext_ flips before use, so the first press outside play is the answer, the
            // next Enter, then the answer again.
            if (answerNext_) {
                // J while fewer games have started than gamesToPlay; with the default 1, the first
                // prompt after the first game gets N.
                press(gamesStarted_ < gamesToPlay ? "J" : "N");
            } else {
                press("\r");
            }
            return;
        }
        if (onPlayPoll) onPlayPoll();
        if (pressEscape && pressEscape()) {
            press("\x1b");
            return;
        }
        if (style == Style::Shooter) shoot();
    }

    // Aims the beam at the alien's middle where it will be when the beam
    // reaches its lowest solid row.
    void shoot() {
        const game::GameState& s = game::state;
        if (s.waveId == 7 && s.waveTick < 80) return;  // not yet above the ship
        int velocity = 0;
        // Speed in pixels per wave step for the kinds with a fixed path; any other kind reports it
        // in alienDX.
        switch (s.waveId) {
            case 1: velocity = s.waveTick <= 1500 ? 1 : -1; break;
            case 20: velocity = -1; break;
            case 50: velocity = 2; break;
            case 7: velocity = 0; break;
            default: velocity = s.alienDX; break;
        }
        const int lowestSolidRow = s.alienY + 37;
        // Worked case: alienY 10 gives lowest solid row 47 and (176 - 47 + 2) / 3 = 43 beam steps,
        // so the alien is predicted 44 of its steps ahead; from row 178 down the count is 0.
        const int beamSteps = std::max(0, (176 - lowestSolidRow + 2) / 3);
        const int predicted = std::clamp(s.alienX + velocity * (beamSteps + 1), 0, 279);
        // Aims 8 right of the predicted x; past 279 it aims 6 left instead, so predicted 270 gives
        // 278 but predicted 275 gives 269.
        int target = predicted + 20 - 12;
        if (target > 279) target = predicted + 20 - 26;
        // Within 5 pixels of the target it fires, otherwise it takes one step toward it.
        if (std::abs(s.shipX - target) <= 5) {
            press(" ");
        } else {
            press(s.shipX < target ? gametest::RightArrow : gametest::LeftArrow);
        }
    }

    // Set only from trace events: true between a wave start and the next level start or game over.
    bool playing_ = false;
    bool answerNext_ = false;
    int gamesStarted_ = 0;
};

// Every wave kind of the level schedule in play order, level by level.
std::vector<std::int16_t> scheduledKinds() {
    std::vector<std::int16_t> kinds;
    for (const game::Level& level : game::LevelSchedule) kinds.insert(kinds.end(), level.waves.begin(), level.waves.end());
    return kinds;
}

// One field of each trace event of the type, in order; at() throws if an event lacks the field.
std::vector<int> traceValues(const Harness& harness, std::string_view type, const std::string& field) {
    std::vector<int> values;
    for (const auto& record : harness.events(type)) values.push_back(record.fields.at(field));
    return values;
}

TEST(FullGame, ShootingEveryAlienScores10070) {
    TestFiles files(ShipArt::Faint, AlienArt::Solid, 2000);
    Harness harness;
    Player player(harness);
    player.style = Player::Style::Shooter;
    std::vector<int> pointsPerLevel;
    int waves = 0;
    std::optional<std::int16_t> shipXAtSecondPart;
    // Captures the Player's handler as inner and calls it first, so the Player still sees every
    // event.
    harness.onTrace = [&, inner = harness.onTrace](const gametest::TraceRecord& record) {
        inner(record);
        if (record.type == "levelStart") pointsPerLevel.push_back(0);
        // The points of each hit go to the level started last.
        if (record.type == "hit") pointsPerLevel.back() += record.fields.at("points");
        if (record.type == "waveStart") ++waves;
    };
    player.onPlayPoll = [&] {
        // The first main tick of level 6's second part, right after the redraw.
        if (waves == 121 - 23 + 1 && !shipXAtSecondPart) shipXAtSecondPart = game::state.shipX;
    };
    const media::ProgramEnd end = harness.run([] { game::startUp(); });

    EXPECT_EQ(end.reason, "farewell");
    const std::vector<std::int16_t> schedule = scheduledKinds();
    // Every scheduled wave started exactly once, in schedule order.
    EXPECT_EQ(traceValues(harness, "waveStart", "kind"), std::vector<int>(schedule.begin(), schedule.end()));
    EXPECT_EQ(traceValues(harness, "levelStart", "level"), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Level 6 is written as the sum of its two parts.
    EXPECT_EQ(pointsPerLevel, (std::vector<int>{230, 790, 1320, 1120, 2580, 1050 + 2980}));
    EXPECT_EQ(game::state.score, 10070);
    EXPECT_EQ(game::state.lives, 5);
    EXPECT_EQ(game::state.highScore, 10070);
    EXPECT_EQ(shipXAtSecondPart, std::optional<std::int16_t>(139));
}

TEST(FullGame, WithoutInputEveryWaveRunsOutUntilBombsEndTheGame) {
    TestFiles files(ShipArt::Solid, AlienArt::Solid, 0);
    Harness harness;
    Player player(harness);
    // Real time is only printed; nothing is asserted on it.
    const auto started = std::chrono::steady_clock::now();
    const media::ProgramEnd end = harness.run([] { game::startUp(); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("a game without input took %.2f s of real time\n", seconds);

    EXPECT_EQ(end.reason, "farewell");
    EXPECT_EQ(harness.events("gameOver").size(), 1u);
    EXPECT_TRUE(harness.events("hit").empty());
    // Five strikes use up the five lives of a new game.
    EXPECT_EQ(harness.events("strike").size(), 5u);
    const std::vector<int> kinds = traceValues(harness, "waveStart", "kind");
    const std::vector<std::int16_t> schedule = scheduledKinds();
    // Waves run until the game ends, so the started kinds must be a prefix of the schedule,
    // possibly all of it.
    ASSERT_LE(kinds.size(), schedule.size());
    EXPECT_TRUE(std::equal(kinds.begin(), kinds.end(), schedule.begin()));
    EXPECT_EQ(game::state.score, 0);
}

TEST(FullGame, AnotherGameAfterGameOverInLevel3StartsAfreshWithTheNewHighScore) {
    TestFiles files(ShipArt::Faint, AlienArt::Solid, 0);
    Harness harness;
    Player player(harness);
    player.style = Player::Style::Shooter;
    player.gamesToPlay = 2;
    int level = 0;
    // State sampled on the first play poll of each game.
    struct FirstTick {
        std::int16_t score, highScore, lives, waveTick;
    };
    std::vector<FirstTick> firstTicks;
    bool gameJustStarted = false;
    std::int16_t scoreAtGameOver = -1;
    harness.onTrace = [&, inner = harness.onTrace](const gametest::TraceRecord& record) {
        inner(record);
        if (record.type == "levelStart") level = record.fields.at("level");
        if (record.type == "levelStart" && level == 1) gameJustStarted = true;
        if (record.type == "gameOver") scoreAtGameOver = game::state.score;
    };
    // Records once per game: the flag a level-1 start sets is cleared on the first play poll after
    // it.
    player.onPlayPoll = [&] {
        if (gameJustStarted)
            firstTicks.push_back({game::state.score, game::state.highScore, game::state.lives,
                                  game::state.waveTick});
        gameJustStarted = false;
    };
    int gamesStarted = 0;
    // gamesStarted++ runs only when level is 3, so ESC is pressed once, on the first play poll of
    // level 3 in the first game; the second game plays on to the end.
    player.pressEscape = [&] { return level == 3 && gamesStarted++ == 0; };
    const media::ProgramEnd end = harness.run([] { game::startUp(); });

    EXPECT_EQ(end.reason, "farewell");
    EXPECT_EQ(traceValues(harness, "levelStart", "level"),
              (std::vector<int>{1, 2, 3, 1, 2, 3, 4, 5, 6}));
    // The first game must have scored before its ESC, or the high-score check below would prove
    // nothing.
    ASSERT_GT(scoreAtGameOver, 0);
    // The first main tick of each game: the wave from its first step, score
    // 0; in the second game the high score is the first game's score.
    ASSERT_EQ(firstTicks.size(), 2u);
    EXPECT_EQ(firstTicks[0].highScore, 0);
    const FirstTick& second = firstTicks[1];
    EXPECT_EQ(second.waveTick, 1);
    EXPECT_EQ(second.score, 0);
    EXPECT_EQ(second.lives, 5);
    EXPECT_EQ(second.highScore, scoreAtGameOver);
}

#ifndef __has_feature
// Lets the sanitizer check below compile where the preprocessor has no __has_feature.
#define __has_feature(x) 0
#endif

// Reads the resident size, the second field of /proc/self/statm in pages, at 4 kilobytes a page; 0
// if the file cannot be read.
long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

TEST(FullGame, TwoHundredGamesInARowKeepStackAndMemoryFlat) {
    TestFiles files(ShipArt::Solid, AlienArt::Solid, 0);
    Harness harness;
    Player player(harness);
    player.gamesToPlay = 200;
    std::vector<std::uintptr_t> stackAtEscape;
    long memoryAfter20 = 0;
    int games = 0;
    // Presses ESC on the first play poll of every game and records this lambda's frame address
    // each time; the memory baseline is taken at the twentieth game.
    player.pressEscape = [&] {
        stackAtEscape.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        if (++games == 20) memoryAfter20 = residentKilobytes();
        return true;
    };
    const media::ProgramEnd end = harness.run([] { game::startUp(); });

    EXPECT_EQ(end.reason, "farewell");
    EXPECT_EQ(harness.events("gameOver").size(), 200u);
    ASSERT_EQ(stackAtEscape.size(), 200u);
    // Equal frame addresses show that each game starts from the same stack depth rather than
    // nesting inside the last.
    EXPECT_EQ(std::count(stackAtEscape.begin(), stackAtEscape.end(), stackAtEscape[0]), 200);
#if !defined(__SANITIZE_ADDRESS__) && !__has_feature(address_sanitizer)
    // (The address sanitizer keeps freed memory in quarantine; it finds leaks itself.)
    EXPECT_LT(residentKilobytes() - memoryAfter20, 1024) << "kilobytes grown";
#endif
}

// The star field holds 200 consecutive draws of the random sequence, four
// per star in the order x1, y1, x2, y2, each a single-precision product.
TEST(StartUp, FillsTheStarFieldFromConsecutiveDraws) {
    // The high score 1234 written to orscore.hi must be the one shown during play.
    TestFiles files(ShipArt::Solid, AlienArt::Solid, 1234);
    Harness harness;
    Player player(harness);
    std::optional<std::int16_t> highScoreInPlay;
    player.pressEscape = [&] {
        highScoreInPlay = game::state.highScore;
        return true;
    };
    harness.run([] { game::startUp(); });
    EXPECT_EQ(highScoreInPlay, std::optional<std::int16_t>(1234));

    // Find the state behind the first x1 among the few whose product rounds
    // to it, then follow the sequence.
    const auto value = [](std::uint32_t s) { return static_cast<float>(s) / 16777216.0f; };
    // The 24-bit step; value maps a state into [0, 1) by dividing by 2^24.
    const auto next = [](std::uint32_t s) { return (s * 16598013u + 12820163u) & 0xFFFFFFu; };
    const float x1 = game::starField[0].x1;
    // Inverting x1 = value(s) * 319 gives roughly the state; float rounding leaves a few
    // candidates, so the search looks 64 either side.
    const auto guess = static_cast<std::int64_t>(x1 / 319.0f * 16777216.0f);
    int chains = 0;
    for (std::int64_t s0 = std::max<std::int64_t>(0, guess - 64); s0 <= guess + 64 && s0 < 16777216; ++s0) {
        auto s = static_cast<std::uint32_t>(s0);
        // Exact float equality: the product must match bit for bit.
        if (value(s) * 319.0f != x1) continue;
        bool all = true;
        for (std::size_t i = 0; i < game::starField.size() && all; ++i) {
            const game::Star& star = game::starField[i];
            // Star 0's x1 is matched by s0 itself; each later star draws its x1 first.
            if (i > 0) {
                s = next(s);
                all = value(s) * 319.0f == star.x1;
            }
            s = next(s);
            all = all && value(s) * 199.0f == star.y1;
            s = next(s);
            all = all && value(s) * 319.0f == star.x2;
            s = next(s);
            all = all && value(s) * 199.0f == star.y2;
        }
        if (all) ++chains;
    }
    // Exactly one starting state reproduces every draw, so the field is one unbroken run of the
    // sequence.
    EXPECT_EQ(chains, 1);
}

}  // namespace
