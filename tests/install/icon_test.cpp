// The desktop icon drawn from a bank frame: which source pixel lands where
// at each size, black made transparent, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>

#include "bank.h"
#include "icon.h"
#include "palette.h"

namespace {

// A bank of two frames; frame 1 holds colour 1 + (x + 3y) % 15 at (x, y), so
// that neighbouring source pixels always differ and none is black.
grh::Bank twoFrames() {
    grh::Bank bank;
    bank.frames.resize(2);
    for (int y = 0; y < grh::FrameSide; ++y)
        for (int x = 0; x < grh::FrameSide; ++x)
            bank.frames[1][y * grh::FrameSide + x] = static_cast<std::uint8_t>(1 + (x + 3 * y) % 15);
    return bank;
}

grh::Rgb8 colourOf(std::uint8_t index) { return grh::widen(grh::defaultPalette()[index]); }

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel at(const grh::IconImage& icon, int x, int y) {
    const std::uint8_t* p = &icon.rgba[(static_cast<std::size_t>(y) * icon.size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(Icon, EveryPixelTakesTheSourcePixelUnderItsCentre) {
    const grh::Bank bank = twoFrames();
    // size, output pixel, source pixel it must show
    struct Case {
        int size, x, y, sx, sy;
    };
    const Case cases[] = {
        {40, 0, 0, 0, 0},    {40, 39, 39, 39, 39}, {40, 17, 5, 17, 5},   // one to one
        {80, 0, 0, 0, 0},    {80, 1, 1, 0, 0},     {80, 2, 3, 1, 1},     {80, 79, 79, 39, 39},
        {20, 0, 0, 1, 1},    {20, 19, 19, 39, 39}, {20, 5, 10, 11, 21},  // every other pixel
        {48, 0, 0, 0, 0},    {48, 47, 47, 39, 39}, {48, 24, 24, 20, 20}, {48, 5, 6, 4, 5},
        {256, 255, 0, 39, 0}, {1, 0, 0, 20, 20},
    };
    for (const Case& c : cases) {
        const grh::IconImage icon = grh::renderIcon(bank, 1, c.size);
        ASSERT_EQ(icon.size, c.size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(c.size) * c.size * 4);
        const grh::Rgb8 want = colourOf(bank.frames[1][c.sy * grh::FrameSide + c.sx]);
        const Pixel got = at(icon, c.x, c.y);
        EXPECT_EQ((grh::Rgb8{got.r, got.g, got.b}), want) << "size " << c.size << " at " << c.x << "," << c.y;
        EXPECT_EQ(got.a, 255);
    }
}

TEST(Icon, EveryBlackOfThePaletteIsTransparentAndOnlyBlack) {
    grh::Bank bank = twoFrames();
    int otherBlack = -1;
    for (int i = 1; i < 256 && otherBlack < 0; ++i)
        if (colourOf(static_cast<std::uint8_t>(i)) == grh::Rgb8{0, 0, 0}) otherBlack = i;
    ASSERT_GT(otherBlack, 0) << "the palette is expected to hold more than one black";
    bank.frames[0].fill(0);
    bank.frames[0][0] = static_cast<std::uint8_t>(otherBlack);
    bank.frames[0][1] = 4;
    bank.frames[0][2] = 15;  // white stays opaque

    const grh::IconImage icon = grh::renderIcon(bank, 0, 40);
    const Pixel zero = at(icon, 10, 10), black = at(icon, 0, 0), red = at(icon, 1, 0), white = at(icon, 2, 0);
    EXPECT_EQ(zero.a, 0);
    EXPECT_EQ(black.a, 0);
    EXPECT_EQ(red.a, 255);
    EXPECT_EQ((grh::Rgb8{red.r, red.g, red.b}), colourOf(4));
    EXPECT_EQ(white.a, 255);
    EXPECT_EQ((grh::Rgb8{white.r, white.g, white.b}), colourOf(15));
}

TEST(Icon, RefusesAFrameTheBankLacksAndImpossibleSizes) {
    const grh::Bank bank = twoFrames();
    EXPECT_THROW(grh::renderIcon(bank, 2, 32), grh::GrhError);
    EXPECT_THROW(grh::renderIcon(bank, -1, 32), grh::GrhError);
    EXPECT_THROW(grh::renderIcon(bank, 0, 0), grh::GrhError);
    EXPECT_THROW(grh::renderIcon(bank, 0, grh::MaxIconSize + 1), grh::GrhError);
    EXPECT_NO_THROW(grh::renderIcon(bank, 1, grh::MaxIconSize));
}

}  // namespace
