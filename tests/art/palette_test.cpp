/*
 * Checks grh's default palette of 256 six-bit colours, the widening of those colours to eight
 * bits, and paletteIndexOf. paletteIndexOf finds the index of an exact eight-bit colour and
 * prefers the lowest index when a colour repeats.
 */
#include "palette.h"

#include <gtest/gtest.h>

namespace {

using grh::Rgb6;
using grh::Rgb8;

TEST(DefaultPalette, EntriesFollowTheBaseGreyAndHueRules) {
    struct Case {
        int index;
        Rgb6 colour;
    };
    // The samples cover every group of indices. They include greys at 16, 23 and 31 rising from
    // black to white, and the last entries 248 and 255, which are black.
    const Case cases[] = {
        {0, {0, 0, 0}},       {1, {0, 0, 42}},      {6, {42, 21, 0}},     {8, {21, 21, 21}},
        {12, {63, 21, 21}},   {15, {63, 63, 63}},   {16, {0, 0, 0}},      {23, {24, 24, 24}},
        {31, {63, 63, 63}},   {32, {0, 0, 63}},     {34, {31, 0, 63}},    {36, {63, 0, 63}},
        {40, {63, 0, 0}},     {42, {63, 31, 0}},    {44, {63, 63, 0}},    {48, {0, 63, 0}},
        {52, {0, 63, 63}},    {55, {0, 16, 63}},    {56, {31, 31, 63}},   {92, {63, 63, 45}},
        {104, {0, 0, 28}},    {114, {28, 14, 0}},   {150, {14, 21, 28}},  {176, {0, 0, 16}},
        {199, {0, 4, 16}},    {200, {8, 8, 16}},    {224, {11, 11, 16}},  {247, {11, 12, 16}},
        {248, {0, 0, 0}},     {255, {0, 0, 0}},
    };
    const auto& p = grh::defaultPalette();
    for (const Case& c : cases) EXPECT_EQ(p[c.index], c.colour) << "index " << c.index;
}

TEST(DefaultPalette, WidensSixBitsToTheFullEightBitRange) {
    // Widening maps 0 to 0 and 63 to 255. In between, 21 gives 85, 31 gives 125 and 1 gives 4.
    EXPECT_EQ(grh::widen({0, 42, 63}), (Rgb8{0, 170, 255}));
    EXPECT_EQ(grh::widen({21, 31, 1}), (Rgb8{85, 125, 4}));
}

TEST(DefaultPalette, ExactColoursMapToTheirLowestIndex) {
    const auto& p = grh::defaultPalette();
    EXPECT_EQ(grh::paletteIndexOf({0, 0, 0}), 0);       // not 16 or 248
    EXPECT_EQ(grh::paletteIndexOf({255, 255, 255}), 15);  // not 31
    // For every entry, the widened colour must find an index that holds the same colour and is no
    // higher than the entry itself. Repeated colours therefore resolve to their first index.
    for (int i = 0; i < 256; ++i) {
        const auto found = grh::paletteIndexOf(grh::widen(p[i]));
        ASSERT_TRUE(found.has_value()) << i;
        EXPECT_EQ(p[*found], p[i]) << i;
        EXPECT_LE(*found, i);
    }
    EXPECT_FALSE(grh::paletteIndexOf({1, 2, 3}).has_value());
    // The lookup needs an exact match, so even a colour close to a palette colour gets no index.
    EXPECT_FALSE(grh::paletteIndexOf({168, 168, 168}).has_value());  // near 42, not equal
}

}  // namespace
