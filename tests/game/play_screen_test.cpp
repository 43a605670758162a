// The play screen, the status line and the three kinds of stars.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "game/game.h"
#include "game/state.h"
#include "game_harness.h"
#include "media/media.h"

namespace {

using gametest::AlienArt;
using gametest::Harness;
using gametest::ShipArt;

// The media layer's random sequence, continued from a state learnt from one
// draw (each draw is its state divided by 2^24, exactly).
class RandomReplica {
public:
    // The constructor spends one draw from media::nextRandom and multiplies it by 2^24 to recover
    // the 24-bit state, so the replica's next() matches the game's next draw after that one.
    RandomReplica() : s_(static_cast<std::uint32_t>(media::nextRandom() * 16777216.0f)) {}
    float next() {
        // A linear congruential step masked to 24 bits; for example, from state 0 the next state
        // is 12820163, and that returns about 0.764.
        s_ = (s_ * 16598013u + 12820163u) & 0xFFFFFFu;
        return static_cast<float>(s_) / 16777216.0f;
    }

private:
    std::uint32_t s_;
};

using Pixel = std::pair<int, int>;

// std::nearbyint follows the current rounding mode, half to even by default: 10.5 gives 10 and
// 11.5 gives 12, which the star-field test depends on.
Pixel rounded(float x, float y) {
    return {static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y))};
}

// The ship's area with shipX at 139: columns 139..178 from row 159 down. The ship may cover stars
// there, so both star sets leave it out.
bool underShip(const Pixel& p) { return p.first >= 139 && p.first <= 178 && p.second >= 159; }

// shipX 20 and waveId 3 are set first so the test can show drawPlayScreen resets them to 139 and
// 0. It predicts 50 stars from two draws each, x over 0..319 and y over rows 8..160.
TEST(PlayScreen, FiftyFieldStarsTheShipAndTheStatusLine) {
    gametest::loadTestFrames(ShipArt::Solid, AlienArt::Solid);
    Harness harness;
    std::set<Pixel> expected;
    std::set<Pixel> found;
    int shipPixel = -1;
    harness.run([&] {
        game::state.waveId = 3;
        game::state.shipX = 20;
        media::fillBox(0, 0, 319, 199, 5);  // cleared first
        // The replica is built before drawPlayScreen, so its draws line up with the screen's first
        // star.
        RandomReplica random;
        game::drawPlayScreen();
        for (int i = 0; i < 50; ++i) {
            const float x = random.next() * 319.0f;
            const float height = random.next() * 152.0f;
            const float y = height + 8.0f;
            const Pixel p = rounded(x, y);
            if (!underShip(p)) expected.insert(p);
        }
        for (int y = 8; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (media::getPixel(x, y) == 1 && !underShip({x, y})) found.insert({x, y});
        // Column 159 and row 189 are 20 and 30 pixels into a ship at x 139, inside the Solid
        // body's rows 18..39. Colour 7 there shows the ship was drawn at its reset place, not at x
        // 20.
        shipPixel = media::getPixel(139 + 20, 159 + 30);
    });
    EXPECT_EQ(found, expected);
    EXPECT_EQ(game::state.shipX, 139);
    EXPECT_EQ(game::state.waveId, 0);
    EXPECT_EQ(shipPixel, 7);
}

// Reads the eight status rows in reading order, 2560 colour indices in all.
std::vector<int> statusRows() {
    std::vector<int> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 320; ++x) pixels.push_back(media::getPixel(x, y));
    return pixels;
}

// Checks that rows 0 and 7 are colour 3 in every column.
bool rulesWhole() {
    for (int x = 0; x < 320; ++x)
        if (media::getPixel(x, 0) != 3 || media::getPixel(x, 7) != 3) return false;
    return true;
}

// A field rewritten with a shorter number looks exactly like a fresh status
// line: no stale digit, the other fields untouched, the rules whole.
struct RefreshCase {
    game::StatusField field;
    std::int16_t before, after;
};

void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << (c.field == game::StatusField::Score ? "score " : "lives ") << c.before << " to " << c.after;
}

class StatusLine : public ::testing::TestWithParam<RefreshCase> {};

// Score and high score of 10070 and lives of 100 give the other fields wide numbers. The refreshed
// line must match a redraw from a cleared screen with the same state.
TEST_P(StatusLine, RefreshLooksLikeAFreshDrawing) {
    const RefreshCase& c = GetParam();
    Harness harness;
    std::vector<int> refreshed, fresh;
    bool rulesAfterRefresh = false, rulesAfterDrawing = false;
    harness.run([&] {
        std::int16_t& value = c.field == game::StatusField::Score ? game::state.score : game::state.lives;
        game::state.score = 10070;
        game::state.highScore = 10070;
        game::state.lives = 100;
        value = c.before;
        game::drawStatusLine();
        value = c.after;
        game::refreshStatusLine(c.field);
        refreshed = statusRows();
        rulesAfterRefresh = rulesWhole();
        media::clearScreen();
        game::drawStatusLine();
        fresh = statusRows();
        rulesAfterDrawing = rulesWhole();
    });
    EXPECT_EQ(refreshed, fresh);
    EXPECT_TRUE(rulesAfterRefresh);
    EXPECT_TRUE(rulesAfterDrawing);
}

// 100 to 99 and 10 to 9 each lose a digit; 500 to 510 keeps the width.
INSTANTIATE_TEST_SUITE_P(Fields, StatusLine,
                         ::testing::Values(RefreshCase{game::StatusField::Lives, 100, 99},
                                           RefreshCase{game::StatusField::Lives, 10, 9},
                                           RefreshCase{game::StatusField::Score, 500, 510}));

// Predicts six stars from twelve draws, x then y for each. It checks that scatterStars(3) uses
// exactly those twelve draws by predicting the thirteenth.
TEST(Stars, ScatterTakesFourDrawsPerStarPairInColours1Then9) {
    Harness harness;
    std::vector<int> colours;
    float following = 0, predictedFollowing = 0;
    harness.run([&] {
        RandomReplica random;
        std::vector<Pixel> stars;
        for (int i = 0; i < 6; ++i) {
            const float x = random.next() * 319.0f;
            const float y = random.next() * 199.0f;
            stars.push_back(rounded(x, y));
        }
        predictedFollowing = random.next();
        game::scatterStars(3);
        following = media::nextRandom();
        // The last star of each colour is on top wherever stars meet.
        colours = {media::getPixel(stars[4].first, stars[4].second),
                   media::getPixel(stars[5].first, stars[5].second)};
    });
    // Exact float equality holds because both sides are the same 24-bit state divided by 2^24.
    EXPECT_EQ(following, predictedFollowing);
    EXPECT_EQ(colours, (std::vector<int>{1, 9}));
}

// All first points are drawn in colour 1, then all second points in colour 9. Entry 1's second
// point (10.4, 19.6) rounds to (10, 20), on top of entry 0's first point (10.5, 20.5), which also
// rounds to (10, 20). So (10, 20) shows 9, (12, 30) shows 1 and (319, 198) shows 9.
TEST(Stars, StarFieldIsDrawnFirstLayerThenSecondRoundedHalfToEven) {
    Harness harness;
    std::vector<int> colours;
    harness.run([&] {
        game::starField = {};
        game::starField[0] = {10.5f, 20.5f, 318.6f, 198.5f};
        game::starField[1] = {11.5f, 30.0f, 10.4f, 19.6f};  // its second point meets star 0's first
        game::drawStarField();
        colours = {media::getPixel(10, 20), media::getPixel(12, 30), media::getPixel(319, 198),
                   media::getPixel(11, 20), media::getPixel(0, 0)};
    });
    // Unset stars all sit at (0, 0): first layer colour 1, then 9 over it.
    EXPECT_EQ(colours, (std::vector<int>{9, 1, 9, 0, 9}));
}

}  // namespace
