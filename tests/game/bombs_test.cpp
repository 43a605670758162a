// Bombs: the fall, strikes and lives, the last life, flights fired during a
// fall, and the limit of nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/game.h"
#include "game/play.h"
#include "game/state.h"
#include "game_harness.h"
#include "media/media.h"

namespace {

using gametest::AlienArt;
using gametest::Harness;
using gametest::press;
using gametest::ShipArt;

// A wave of kind 2 in mid-flight whose alien drops a bomb over the ship's
// left edge (ship at 139, bomb column 139).
void prepareBombOverShip(std::int16_t lives) {
    game::state.lives = lives;
    game::state.shipX = 139;
    game::state.waveId = 2;
    game::state.waveTick = 500;
    game::state.alienX = 120;
    game::state.alienY = 30;
    media::putFrame(0, 139, 159);
}

TEST(Bomb, StrikeCostsOneLifeAndRestartsTheWave) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    harness.run([] {
        prepareBombOverShip(5);
        game::dropBomb();
    });
    const auto strikes = harness.events("strike");
    ASSERT_EQ(strikes.size(), 1u);  // disarmed, it passes the redrawn ship
    EXPECT_EQ(strikes[0].fields.at("lives"), 4);
    EXPECT_EQ(game::state.lives, 4);
    EXPECT_EQ(game::state.waveTick, 0);
    EXPECT_EQ(game::state.waveId, 2);
    EXPECT_EQ(game::state.alienX, 0);
    EXPECT_EQ(game::state.alienY, 10);
    EXPECT_EQ(harness.polls(), 193u - 69u);  // the bomb still falls to row 192
}

TEST(Bomb, TheLastLifeEndsTheGameAfterTheBlast) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    bool gameOver = false;
    std::vector<int> shipBox;
    harness.run([&] {
        prepareBombOverShip(1);
        try {
            game::dropBomb();
        } catch (const game::GameOverSignal&) {
            gameOver = true;
        }
        for (int y = 159; y <= 199; ++y)
            for (int x = 139; x <= 178; ++x) shipBox.push_back(media::getPixel(x, y));
    });
    EXPECT_TRUE(gameOver);
    EXPECT_EQ(game::state.lives, 0);
    EXPECT_EQ(harness.events("gameOver").size(), 1u);
    EXPECT_EQ(game::state.alienX, 120);  // not reset, and the fall ends here
    EXPECT_EQ(harness.polls(), 172u - 69u + 1u);  // the tip reached row 177
    EXPECT_EQ(std::count(shipBox.begin(), shipBox.end(), 0), static_cast<long>(shipBox.size()));
}

TEST(Bomb, HundredLivesShowNinetyNineAfterAStrike) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    harness.run([] {
        prepareBombOverShip(100);
        game::dropBomb();
    });
    ASSERT_EQ(harness.events("strike").size(), 1u);
    EXPECT_EQ(harness.events("strike")[0].fields.at("lives"), 99);
}

struct FallCase {
    std::int16_t alienY;
    std::uint64_t steps;
};

void PrintTo(const FallCase& c, std::ostream* os) { *os << "alien at y " << c.alienY; }

class BombFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(BombFall, TakesOneShipStepPerRowDownTo192) {
    const FallCase& c = GetParam();
    gametest::loadTestFrames(ShipArt::Ghost, AlienArt::Solid);
    Harness harness;
    harness.run([&] {
        game::state.waveId = 2;
        game::state.alienX = 100;
        game::state.alienY = c.alienY;
        game::dropBomb();
    });
    EXPECT_EQ(harness.polls(), c.steps);
    ASSERT_EQ(harness.events("bombDrop").size(), 1u);
    EXPECT_EQ(harness.events("bombDrop")[0].fields.at("row"), c.alienY + 39);
}

INSTANTIATE_TEST_SUITE_P(Heights, BombFall,
                         ::testing::Values(FallCase{10, 144}, FallCase{152, 2}, FallCase{153, 1},
                                           FallCase{154, 0}, FallCase{155, 0}));

TEST(Bomb, AnythingSolidBelowTheTipStrikesTheShip) {
    gametest::loadTestFrames(ShipArt::Ghost, AlienArt::Solid);
    Harness harness;
    harness.run([] {
        game::state.lives = 3;
        game::state.waveId = 2;
        game::state.alienX = 100;
        game::state.alienY = 10;
        media::setPixel(119, 120, 1);  // a field star does not stop it
        media::setPixel(119, 150, 2);
        game::dropBomb();
    });
    ASSERT_EQ(harness.events("strike").size(), 1u);
    EXPECT_EQ(game::state.lives, 2);
}

// A shot fired on the third step of a fall runs its whole flight before the
// bomb goes on; the strike then comes 56 ship steps later than it would have.
TEST(Bomb, FlightFiredDuringTheFallRunsFirstThenTheBombGoesOn) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    Harness harness;
    std::uint64_t strikePoll = 0;
    harness.onPoll = [&](std::uint64_t) {
        if (harness.polls() == 3) press(" ");
    };
    harness.onTrace = [&](const gametest::TraceRecord& record) {
        if (record.type == "strike") strikePoll = harness.polls();
    };
    harness.run([] {
        prepareBombOverShip(5);
        game::state.waveId = 20;  // moves left one pixel per wave step
        game::state.waveTick = 100;
        game::state.alienX = 120;
        game::dropBomb();
    });
    EXPECT_EQ(strikePoll, (172u - 69u + 1u) + 56u);
    EXPECT_EQ(harness.polls(), (193u - 69u) + 56u);
    ASSERT_EQ(harness.events("strike").size(), 1u);
    // The flight's 56 wave steps moved the alien; the strike then reset it.
    EXPECT_EQ(game::state.alienX, 0);
    EXPECT_EQ(game::state.waveTick, 0);
}

// Kind 7 drops a bomb every 119 wave steps, and a flight fired in every bomb
// step keeps nesting further falls and flights. The program stops with "Out
// of memory" when one more would pass the supported depth.
TEST(Nesting, BeyondTheSupportedDepthTheProgramStopsWithOutOfMemory) {
    gametest::loadTestFrames(ShipArt::Ghost, AlienArt::Ghost);
    Harness harness;
    int deepest = 0;
    std::uintptr_t stackAtOne = 0, stackAtDeepest = 0;
    harness.onPoll = [&](std::uint64_t) {
        const auto stack = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (game::nestingDepth == 1 && stackAtOne == 0) stackAtOne = stack;
        if (game::nestingDepth > deepest) {
            deepest = game::nestingDepth;
            stackAtDeepest = stack;
        }
        press(" ");
    };
    const media::ProgramEnd end = harness.run([] {
        game::state.shipX = 139;
        game::runWave(7);
    });
    EXPECT_EQ(end.status, 1);
    ASSERT_TRUE(harness.fatalMessage().has_value());
    EXPECT_EQ(*harness.fatalMessage(), "Out of memory");
    EXPECT_EQ(deepest, game::MaxNestingDepth);
    EXPECT_EQ(game::nestingDepth, 0);
    std::printf("stack per nested flight or fall: %.0f bytes\n",
                static_cast<double>(stackAtOne - stackAtDeepest) / (deepest - 1));
}

}  // namespace
