// The ship's keys and drawing, and the laser: beam rows, hits, scoring and
// the blasts.
#include <gtest/gtest.h>

#include <string>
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

struct KeyCase {
    std::int16_t startX;
    std::string key;
    std::int16_t endX;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "x " << c.startX << " key";
    for (const char ch : c.key) *os << ' ' << static_cast<int>(static_cast<unsigned char>(ch));
}

class ShipKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ShipKeys, MoveTheShipWithinItsRange) {
    const KeyCase& c = GetParam();
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    std::int16_t afterStep = -1, afterNoFire = -1;
    harness.run([&] {
        game::state.shipX = c.startX;
        if (!c.key.empty()) press(c.key);
        game::shipStep();
        afterStep = game::state.shipX;
        game::state.shipX = c.startX;
        if (!c.key.empty()) press(c.key);
        game::shipStepNoFire();
        afterNoFire = game::state.shipX;
    });
    EXPECT_EQ(afterStep, c.endX);
    EXPECT_EQ(afterNoFire, c.endX);
    EXPECT_EQ(harness.polls(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShipKeys,
    ::testing::Values(KeyCase{0, gametest::LeftArrow, 0}, KeyCase{4, gametest::LeftArrow, 0},
                      KeyCase{275, gametest::RightArrow, 279}, KeyCase{279, gametest::RightArrow, 279},
                      KeyCase{139, gametest::LeftArrow, 134}, KeyCase{139, gametest::RightArrow, 144},
                      KeyCase{139, "K", 134}, KeyCase{139, "M", 144},  // plain letters steer too
                      KeyCase{139, "k", 139}, KeyCase{139, "m", 139},
                      KeyCase{139, std::string{'\0', 'H'}, 139},  // up arrow
                      KeyCase{139, "\r", 139}, KeyCase{139, "", 139}));

TEST(ShipKeys, ExtendedKeysWithTheCodesOfSpaceAndEscFireAndQuit) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    Harness harness;
    bool gameOver = false;
    std::uint64_t pollsOfShot = 0;
    harness.run([&] {
        press(std::string{'\0', ' '});
        game::shipStep();
        pollsOfShot = harness.polls();
        press(std::string{'\0', '\x1b'});
        try {
            game::shipStepNoFire();
        } catch (const game::GameOverSignal&) {
            gameOver = true;
        }
    });
    EXPECT_EQ(pollsOfShot, 1u + 56u);  // the key, then one per beam step
    EXPECT_TRUE(gameOver);
    EXPECT_EQ(harness.events("gameOver").size(), 1u);
}

TEST(ShipKeys, SpaceDoesNotFireInTheStepWithoutFire) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    Harness harness;
    harness.run([] {
        press(" ");
        game::shipStepNoFire();
    });
    EXPECT_EQ(harness.polls(), 1u);
}

TEST(ShipDrawing, FlankBoxesWipeTheRowsTheFrameLeftBehind) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    Harness harness;
    int leftFlank = -1, leftAbove = -1, rightFlank = -1, rightAbove = -1;
    harness.run([&] {
        game::state.shipX = 139;
        game::shipStep();
        press(gametest::RightArrow);
        game::shipStep();  // to 144: columns 139..143 are left behind
        leftFlank = media::getPixel(141, 195);
        leftAbove = media::getPixel(141, 180);
        press(gametest::LeftArrow);
        game::shipStep();  // back to 139: columns 179..183 are left behind
        rightFlank = media::getPixel(182, 195);
        rightAbove = media::getPixel(182, 180);
    });
    EXPECT_EQ(leftFlank, 0);
    EXPECT_EQ(leftAbove, 7);  // above the flank boxes the old body stays
    EXPECT_EQ(rightFlank, 0);
    EXPECT_EQ(rightAbove, 7);
}

TEST(Laser, SpacePressedDuringAFlightIsLost) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    Harness harness;
    harness.run([] {
        game::state.waveId = 7;  // stands still, unseen, for 79 steps
        game::state.waveTick = 1;
        press(" ");
        press(" ");
        game::shipStep();
    });
    EXPECT_EQ(game::state.waveTick, 1 + 56);  // one flight of 56 wave steps
    EXPECT_EQ(harness.polls(), 1u + 56u);
}

// Obstacle pixels in the left beam's column: only the pixel just above a
// segment is tested, down to row 11 at the last step (rows 176..161 of the
// first steps lie in the ship's box, which the ship step redraws).
struct BeamCase {
    int row;
    int colour;
    bool hit;
};

void PrintTo(const BeamCase& c, std::ostream* os) { *os << "row " << c.row << " colour " << c.colour; }

class BeamRows : public ::testing::TestWithParam<BeamCase> {};

TEST_P(BeamRows, HitOnlyWhereTested) {
    const BeamCase& c = GetParam();
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    Harness harness;
    harness.run([&] {
        game::state.shipX = 139;
        media::setPixel(139 + 12, c.row, c.colour);
        press(" ");
        game::shipStep();
    });
    EXPECT_EQ(harness.events("hit").size(), c.hit ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, BeamRows,
                         ::testing::Values(BeamCase{158, 5, true}, BeamCase{11, 5, true},
                                           BeamCase{14, 2, true}, BeamCase{101, 1, false},
                                           BeamCase{157, 5, false}, BeamCase{13, 5, false},
                                           BeamCase{10, 5, false}));

// The first six beam steps test rows inside the ship's box. The test ship is
// clear in the beam columns there, but a step to the left in the first beam
// step puts its nose (rows 159..176) under the left beam for all six.
TEST(Laser, ShipMovedUnderItsOwnBeamIsHit) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    std::vector<std::size_t> hits;
    for (const bool moveLeft : {false, true}) {
        Harness harness;
        harness.run([&] {
            game::state.shipX = 139;
            press(" ");
            if (moveLeft) press(gametest::LeftArrow);
            game::shipStep();
        });
        hits.push_back(harness.events("hit").size());
    }
    EXPECT_EQ(hits, (std::vector<std::size_t>{0, 6}));
}

TEST(Laser, BeamsFiredAtTheRightEdgeUseColumns291And305) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Ghost);
    Harness harness;
    harness.run([] {
        game::state.shipX = 279;
        media::setPixel(291, 50, 5);
        media::setPixel(305, 41, 5);
        press(" ");
        game::shipStep();
    });
    EXPECT_EQ(harness.events("hit").size(), 2u);
}

// A kind-7 alien that has jumped stands still while the flight runs.
void placeStandingAlien(std::int16_t x, std::int16_t y) {
    game::state.waveId = 7;
    game::state.waveTick = 1;
    game::state.alienX = x;
    game::state.alienY = y;
    media::putFrame(16, x, y);
}

TEST(Laser, HitScoresEndsTheWaveAndClearsTheAlien) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    std::vector<int> box;
    harness.run([&] {
        game::state.score = 100;
        game::state.shipX = 139;
        placeStandingAlien(139, 40);
        press(" ");
        game::shipStep();
        for (int y = 40; y <= 80; ++y)
            for (int x = 139; x <= 179; ++x) box.push_back(media::getPixel(x, y));
    });
    EXPECT_EQ(game::state.score, 170);
    EXPECT_EQ(game::state.waveId, 0);
    EXPECT_EQ(game::state.waveTick, 0);
    ASSERT_EQ(harness.events("hit").size(), 1u);
    EXPECT_EQ(harness.events("hit")[0].fields.at("points"), 70);
    EXPECT_EQ(std::count(box.begin(), box.end(), 0), static_cast<long>(box.size()));
}

TEST(Laser, ASecondHitInTheSameFlightScoresNothing) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    harness.run([] {
        game::state.shipX = 139;
        placeStandingAlien(139, 60);
        media::setPixel(139 + 26, 29, 5);  // above the alien in the right beam's column
        press(" ");
        game::shipStep();
    });
    const auto hits = harness.events("hit");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].fields.at("points"), 70);
    EXPECT_EQ(hits[1].fields.at("points"), 0);
    EXPECT_EQ(game::state.score, 70);
}

// Right arrows are typed from the hit on. A blast started by the left beam
// reads eight of them itself; one started by the right beam reads none, so the
// ship only moves on in the remaining twelve beam steps.
struct BlastCase {
    std::int16_t alienX;
    std::int16_t shipXAfter;
};

void PrintTo(const BlastCase& c, std::ostream* os) { *os << "alien at " << c.alienX; }

class Blast : public ::testing::TestWithParam<BlastCase> {};

TEST_P(Blast, OnlyTheLeftBeamsBlastLetsTheShipMove) {
    const BlastCase& c = GetParam();
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    bool hit = false;
    harness.onTrace = [&](const gametest::TraceRecord& record) { hit = hit || record.type == "hit"; };
    harness.onPoll = [&](std::uint64_t) {
        if (hit) press(gametest::RightArrow);
    };
    harness.run([&] {
        game::state.shipX = 100;
        placeStandingAlien(c.alienX, 10);
        press(" ");
        game::shipStep();
    });
    ASSERT_EQ(harness.events("hit").size(), 1u);
    EXPECT_EQ(game::state.shipX, c.shipXAfter);
}

INSTANTIATE_TEST_SUITE_P(Beams, Blast,
                         ::testing::Values(BlastCase{100, 100 + 5 * (8 + 12)},  // left beam at 112
                                           BlastCase{120, 100 + 5 * 12}));      // right beam at 126

}  // namespace
