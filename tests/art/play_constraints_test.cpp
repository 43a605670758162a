// What play and the ending need of the built bank files: sizes, blank edges
// where frames move, a ship that cannot shoot itself but can be bombed, and
// aliens that a well-aimed beam hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "bank.h"

namespace {

// A pixel stops a beam or a bomb when its colour is above 1.
bool solid(std::uint8_t c) { return c > 1; }

const grh::Bank& bank(const std::string& name) {
    static std::map<std::string, grh::Bank> banks;
    auto it = banks.find(name);
    if (it == banks.end()) it = banks.emplace(name, grh::readBank(std::string(ORANGER_BANK_DIR) + "/" + name + ".grh")).first;
    return it->second;
}

// Frame k of the frame store as the game holds it after loading the three
// sprite banks: ship 0..9, alien 10..18, blast 19..26.
const grh::Frame& gameFrame(int k) {
    if (k < 10) return bank("ship").frames.at(k);
    if (k < 19) return bank("alien").frames.at(k - 10);
    return bank("expld").frames.at(k - 19);
}

// The ending's pictures: orh1 in frames 10..18, orh0 in 19..26.
const grh::Frame& endingFrame(int k) {
    return k < 19 ? bank("orh1").frames.at(k - 10) : bank("orh0").frames.at(k - 19);
}

std::uint8_t at(const grh::Frame& f, int x, int y) { return f[y * grh::FrameSide + x]; }

int litPixels(const grh::Frame& f) {
    return static_cast<int>(std::count_if(f.begin(), f.end(), [](std::uint8_t c) { return c != 0; }));
}

TEST(BankFiles, HoldExactlyTheFramesOfTheirBank) {
    const std::pair<const char*, int> sizes[] = {{"ship", 10}, {"alien", 9}, {"expld", 8}, {"orh0", 8}, {"orh1", 9}};
    for (const auto& [name, frames] : sizes) {
        const auto bytes = grh::readFileBytes(std::string(ORANGER_BANK_DIR) + "/" + name + ".grh");
        ASSERT_GE(bytes.size(), 7u) << name;
        EXPECT_EQ(bytes[0], 0xFD) << name;
        EXPECT_EQ(bytes[5] | (bytes[6] << 8), frames * 1604) << name;
        EXPECT_EQ(bytes.size(), 7u + frames * 1604) << name;
        EXPECT_EQ(bank(name).frames.size(), static_cast<std::size_t>(frames)) << name;
    }
}

TEST(AlienFrames, LeaveNoTrailWhenRedrawnOneStepFurther) {
    // Kinds 1..7 and 20 move at most one pixel a step in x and y.
    for (int k = 10; k <= 17; ++k) {
        const grh::Frame& f = gameFrame(k);
        for (int i = 0; i < grh::FrameSide; ++i) {
            EXPECT_EQ(at(f, i, 0), 0) << "frame " << k << " top row, column " << i;
            EXPECT_EQ(at(f, i, 39), 0) << "frame " << k << " bottom row, column " << i;
            EXPECT_EQ(at(f, 0, i), 0) << "frame " << k << " left column, row " << i;
            EXPECT_EQ(at(f, 39, i), 0) << "frame " << k << " right column, row " << i;
        }
    }
    // Kind 50 moves two pixels a step to the right.
    const grh::Frame& f = gameFrame(18);
    for (int y = 0; y < grh::FrameSide; ++y)
        for (int x : {0, 1, 38, 39}) EXPECT_EQ(at(f, x, y), 0) << "frame 18 column " << x << ", row " << y;
}

TEST(ShipFrame, NeverStopsItsOwnBeams) {
    // Beam step j tests frame row 17 - 3j; by then the ship may have moved
    // j + 1 times by 5 pixels either way under the beams in columns 12 and 26.
    const grh::Frame& ship = gameFrame(0);
    for (int j = 0; j <= 5; ++j) {
        const int row = 17 - 3 * j;
        for (int x = std::max(0, 12 - 5 * (j + 1)); x <= std::min(39, 26 + 5 * (j + 1)); ++x)
            EXPECT_FALSE(solid(at(ship, x, row))) << "row " << row << ", column " << x;
    }
}

TEST(ShipFrame, LeavesNoTrailWhenItMoves) {
    // A ship step moves the frame by 5 pixels and erases only the 5 columns
    // it left behind in screen rows 189..198 (frame rows 30..39), so above
    // those rows the frame's outer 5 columns on each side must be black.
    const grh::Frame& ship = gameFrame(0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(at(ship, x, y), 0) << "row " << y << ", column " << x;
            EXPECT_EQ(at(ship, 39 - x, y), 0) << "row " << y << ", column " << 39 - x;
        }
    }
}

TEST(ShipFrame, IsStruckByBombsAcrossItsMiddle) {
    // A bomb falls in column shipX + 19 when the alien is right above the
    // ship; its tip tests frame rows down to 38.
    const grh::Frame& ship = gameFrame(0);
    for (int x = 19 - 6; x <= 19 + 6; ++x) {
        bool struck = false;
        for (int y = 0; y <= 38; ++y) struck = struck || solid(at(ship, x, y));
        EXPECT_TRUE(struck) << "a bomb in column " << x << " passes the ship";
    }
}

// True when a beam rising in column x meets at least three solid pixels in
// a row: a beam tests every third row, so it cannot slip through them.
bool stopsBeam(const grh::Frame& f, int x) {
    int run = 0;
    for (int y = 39; y >= 0; --y) {
        run = solid(at(f, x, y)) ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

TEST(AlienFrames, AreHitByAShotFromRightBelow) {
    // The beams rise in columns 12 and 26 of a ship at shipX; a ship up to
    // four pixels off the alien's x still hits with at least one beam.
    for (int k = 10; k <= 18; ++k) {
        const grh::Frame& f = gameFrame(k);
        for (int d = -4; d <= 4; ++d)
            EXPECT_TRUE(stopsBeam(f, 12 + d) || stopsBeam(f, 26 + d)) << "frame " << k << ", ship off by " << d;
        EXPECT_TRUE(stopsBeam(f, 12) && stopsBeam(f, 26)) << "frame " << k << ", ship right below";
    }
}

TEST(BlastFrames, BurnOutToAlmostNothing) {
    // Opaque frames cover whatever was below; the last of each blast must
    // show at most a few embers, and every earlier one must show the blast.
    for (const auto& [first, last] : {std::pair{1, 8}, std::pair{19, 26}}) {
        for (int k = first; k < last; ++k) EXPECT_GT(litPixels(gameFrame(k)), 40) << "frame " << k;
        EXPECT_LE(litPixels(gameFrame(last)), 40) << "frame " << last;
    }
}

TEST(EndingPictures, LeaveNoTrailWhereTheyMove) {
    // 19..26 are drawn one row lower each; 26 then sinks down and right,
    // 10 moves down and right, 11 right and up.
    for (int k = 19; k <= 26; ++k)
        for (int i = 0; i < grh::FrameSide; ++i) EXPECT_EQ(at(endingFrame(k), i, 0), 0) << "frame " << k << " top row";
    for (int i = 0; i < grh::FrameSide; ++i) {
        EXPECT_EQ(at(endingFrame(26), 0, i), 0) << "frame 26 left column, row " << i;
        EXPECT_EQ(at(endingFrame(10), i, 0), 0) << "frame 10 top row, column " << i;
        EXPECT_EQ(at(endingFrame(10), 0, i), 0) << "frame 10 left column, row " << i;
        EXPECT_EQ(at(endingFrame(11), 0, i), 0) << "frame 11 left column, row " << i;
        EXPECT_EQ(at(endingFrame(11), i, 39), 0) << "frame 11 bottom row, column " << i;
    }
}

}  // namespace
