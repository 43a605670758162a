// Wave paths and bomb moments with no shot fired and no life lost: the ship
// is invisible to bombs, so every wave flies its path to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "game/play.h"
#include "game/state.h"
#include "game_harness.h"
#include "media/media.h"
#include "media/platform.h"

namespace {

using gametest::AlienArt;
using gametest::Harness;
using gametest::ShipArt;

struct Position {
    int x, y;
    bool operator==(const Position&) const = default;
};

struct Bomb {
    int step;        // the wave step that dropped it
    Position alien;  // the alien's place at the drop
    int column, row;
    int fallSteps = 0;
};

struct WaveRun {
    std::vector<Position> positions;  // after each main tick's wave step
    std::vector<Bomb> bombs;
    bool ended = false;  // the wave ended by itself within the steps allowed
    int wraps() const {
        int count = 0;
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (std::abs(positions[i].x - positions[i - 1].x) > 100) ++count;
        return count;
    }
};

// Runs one wave through the level sequencer's main ticks, at most maxSteps.
WaveRun recordWave(std::int16_t kind, int maxSteps, std::int16_t shipX = 139,
                   std::function<void(int step)> sample = nullptr) {
    gametest::loadTestFrames(ShipArt::Ghost, AlienArt::Solid);
    Harness harness;
    WaveRun run;
    harness.onPoll = [&](std::uint64_t) {
        if (game::nestingDepth > 0) {
            ++run.bombs.back().fallSteps;
            return;
        }
        run.positions.push_back({game::state.alienX, game::state.alienY});
        const int step = static_cast<int>(run.positions.size());
        if (sample) sample(step);
        if (step == maxSteps) media::endProgram(0, "enough");
    };
    harness.onTrace = [&](const gametest::TraceRecord& record) {
        if (record.type != "bombDrop") return;
        run.bombs.push_back({static_cast<int>(run.positions.size()) + 1,
                             {game::state.alienX, game::state.alienY},
                             record.fields.at("column"),
                             record.fields.at("row")});
    };
    const media::ProgramEnd end = harness.run([&] {
        game::state.shipX = shipX;
        game::runWave(kind);
    });
    run.ended = end.reason == "returned";
    return run;
}

struct Checkpoint {
    int step;
    Position at;
};

struct WaveCase {
    std::int16_t kind;
    int maxSteps;
    int endStep;  // the last step of the wave; 0: it never ends by itself
    std::vector<Checkpoint> checkpoints;
    std::optional<Bomb> firstBomb;
    std::vector<int> bombSteps;   // the first bombs' steps
    std::optional<int> bombColumn;  // every bomb's column
    std::vector<int> zeroFalls;   // steps whose bombs fall no steps
    int bombCount;
    int yMin, yMax;  // -1: not checked
    int wraps;
};

void PrintTo(const WaveCase& c, std::ostream* os) { *os << "kind " << c.kind; }

class WavePath : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WavePath, FliesItsPathAndDropsItsBombs) {
    const WaveCase& c = GetParam();
    const WaveRun run = recordWave(c.kind, c.maxSteps);

    if (c.endStep != 0) {
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.positions.size(), static_cast<std::size_t>(c.endStep));
    } else {
        EXPECT_FALSE(run.ended);
    }
    for (const Checkpoint& point : c.checkpoints) {
        ASSERT_LE(point.step, static_cast<int>(run.positions.size()));
        EXPECT_EQ(run.positions[point.step - 1], point.at) << "step " << point.step;
    }

    EXPECT_EQ(static_cast<int>(run.bombs.size()), c.bombCount);
    if (c.firstBomb) {
        ASSERT_FALSE(run.bombs.empty());
        EXPECT_EQ(run.bombs[0].step, c.firstBomb->step);
        EXPECT_EQ(run.bombs[0].alien, c.firstBomb->alien);
        EXPECT_EQ(run.bombs[0].column, c.firstBomb->column);
        EXPECT_EQ(run.bombs[0].row, c.firstBomb->row);
        EXPECT_EQ(run.bombs[0].fallSteps, 193 - c.firstBomb->row);
    }
    ASSERT_GE(run.bombs.size(), c.bombSteps.size());
    for (std::size_t i = 0; i < c.bombSteps.size(); ++i)
        EXPECT_EQ(run.bombs[i].step, c.bombSteps[i]) << "bomb " << i;
    for (const Bomb& bomb : run.bombs) {
        if (c.bombColumn) {
            EXPECT_EQ(bomb.column, *c.bombColumn) << "bomb of step " << bomb.step;
        }
        const bool zero = std::find(c.zeroFalls.begin(), c.zeroFalls.end(), bomb.step) != c.zeroFalls.end();
        EXPECT_EQ(bomb.fallSteps == 0, zero) << "bomb of step " << bomb.step;
    }

    if (c.yMin >= 0) {
        const auto [low, high] = std::minmax_element(
            run.positions.begin(), run.positions.end(),
            [](const Position& a, const Position& b) { return a.y < b.y; });
        EXPECT_EQ(low->y, c.yMin);
        EXPECT_EQ(high->y, c.yMax);
    }
    EXPECT_EQ(run.wraps(), c.wraps);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WavePath,
    ::testing::Values(
        WaveCase{1, 4000, 3000,
                 {{1, {0, 10}}, {280, {279, 10}}, {281, {0, 10}}, {1500, {99, 10}}, {1501, {98, 10}},
                  {1600, {278, 10}}, {2050, {107, 11}}, {3000, {273, 91}}},
                 {}, {}, {}, {}, 0, 10, 91, 11},
        WaveCase{2, 4000, 3000,
                 {{1, {278, 15}}, {3000, {139, 155}}},
                 Bomb{100, {179, 15}, 198, 54},
                 {100, 490, 800, 810, 820},
                 {}, {2700, 2750, 2900}, 21, 15, 155, 10},
        WaveCase{3, 4000, 3000,
                 {{1, {101, 79}}, {3000, {29, 56}}},
                 Bomb{200, {20, 34}, 39, 73},
                 {200, 300, 600}, {}, {}, 24, 19, 81, 10},
        WaveCase{4, 4000, 3000,
                 {{1, {1, 39}}, {31, {31, 9}}, {279, {279, 69}}, {280, {278, 70}}, {3000, {210, 48}}},
                 Bomb{100, {100, 78}, 119, 117},
                 {100, 200, 350}, {}, {}, 27, 9, 103, 0},
        WaveCase{5, 4000, 3000,
                 {{1, {278, 20}}, {3000, {90, 10}}},
                 Bomb{40, {239, 20}, 258, 59},
                 {40, 100, 200}, {}, {}, 19, 10, 100, 10},
        WaveCase{6, 4000, 2500,
                 {{1, {1, 39}}},
                 Bomb{139, {139, 85}, 158, 124},
                 {139, 419, 697, 977, 1255, 1535, 1813, 2093, 2371}, 158, {}, 9, 9, 101, 0},
        WaveCase{7, 600, 0,
                 {{1, {200, 10}}, {79, {200, 10}}},
                 {}, {120, 239, 358, 477, 596}, 158, {}, 5, -1, -1, 0},
        WaveCase{20, 400, 279, {{1, {278, 15}}, {279, {0, 15}}}, {}, {}, {}, {}, 0, 15, 15, 0},
        WaveCase{50, 400, 140, {{1, {0, 45}}, {2, {2, 45}}, {140, {278, 45}}}, {}, {}, {}, {}, 0, 45, 45,
                 0}));

// The random sequence as the media layer runs it, for predicting its draws.
std::uint32_t nextState(std::uint32_t s) { return (s * 16598013u + 12820163u) & 0xFFFFFFu; }

TEST(KindSeven, JumpsAboveTheShipAndBombsFromThere) {
    gametest::loadTestFrames(ShipArt::Ghost, AlienArt::Solid);
    Harness harness;
    std::vector<Position> jumps;
    std::vector<int> predictedHeights;
    int step = 0;
    harness.onPoll = [&](std::uint64_t) {
        if (game::nestingDepth > 0) return;
        ++step;
        const int tick = game::state.waveTick;
        if (tick == 79) {
            // Learn the random state from one draw and predict the jump's.
            const auto s = static_cast<std::uint32_t>(media::nextRandom() * 16777216.0f);
            const float r = static_cast<float>(nextState(s)) / 16777216.0f;
            const float rise = r * 60.0f;
            predictedHeights.push_back(static_cast<int>(std::nearbyint(rise + 10.0f)));
        }
        if (tick == 80) jumps.push_back({game::state.alienX, game::state.alienY});
        // Between the jump and the bomb the ship moves away.
        if (tick > 80 && tick < 100) gametest::press(gametest::LeftArrow);
        if (step == 400) media::endProgram(0, "enough");
    };
    harness.run([] {
        game::state.shipX = 200;
        game::runWave(7);
    });

    const auto bombs = harness.events("bombDrop");
    ASSERT_EQ(jumps.size(), 3u);
    ASSERT_EQ(bombs.size(), 3u);
    for (std::size_t i = 0; i < jumps.size(); ++i) {
        EXPECT_EQ(jumps[i].y, predictedHeights[i]);
        EXPECT_EQ(bombs[i].fields.at("column"), jumps[i].x + 19);
        EXPECT_EQ(bombs[i].fields.at("row"), jumps[i].y + 39);
    }
    // Each jump lands where the ship stood then: 19 steps of 5 further left.
    EXPECT_EQ(jumps[0].x, 200);
    EXPECT_EQ(jumps[1].x, 105);
    EXPECT_EQ(jumps[2].x, 10);
}

// Pixels sampled on the step named, after its wave step.
struct EraseCase {
    std::int16_t kind;
    int step;
    Position cleared;  // a pixel that the box must have cleared
    Position drawn;    // a pixel of the frame drawn on that step, or {-1, -1}
};

void PrintTo(const EraseCase& c, std::ostream* os) { *os << "kind " << c.kind << " step " << c.step; }

class EraseBox : public ::testing::TestWithParam<EraseCase> {};

TEST_P(EraseBox, ClearsWhatTheFrameLeft) {
    const EraseCase& c = GetParam();
    int cleared = -1, drawn = -1;
    recordWave(c.kind, c.step + 1, 139, [&](int step) {
        if (step != c.step) return;
        cleared = media::getPixel(c.cleared.x, c.cleared.y);
        if (c.drawn.x >= 0) drawn = media::getPixel(c.drawn.x, c.drawn.y);
    });
    EXPECT_EQ(cleared, 0);
    if (c.drawn.x >= 0) {
        EXPECT_EQ(drawn, 13);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Occasions, EraseBox,
    ::testing::Values(
        EraseCase{1, 281, {300, 30}, {20, 30}},    // kind 1 past x 279 to the right
        EraseCase{1, 1600, {20, 30}, {300, 30}},   // kind 1 past x 0 to the left
        EraseCase{2, 760, {20, 75}, {300, 75}},    // wrap to x 279
        EraseCase{3, 180, {300, 60}, {20, 60}},    // wrap to x 0
        EraseCase{1, 3000, {293, 111}, {-1, -1}},  // end of wave, kinds 1 to 6
        EraseCase{20, 279, {20, 35}, {-1, -1}},    // end of the fly-bys
        EraseCase{50, 140, {298, 65}, {-1, -1}}));

TEST(WaveStep, DoesNothingWithoutAKnownKind) {
    Harness harness;
    std::vector<game::GameState> after;
    harness.run([&] {
        for (const std::int16_t kind : {0, 8, 10, 49}) {
            game::state = {};
            game::state.waveId = kind;
            game::state.waveTick = 5;
            game::waveStep();
            after.push_back(game::state);
        }
    });
    for (const game::GameState& state : after) {
        EXPECT_EQ(state.waveTick, 5);
        EXPECT_EQ(state.alienX, 0);
    }
}

}  // namespace
