#include "media/screen/palette.h"

#include <cstdint>

namespace media {

namespace {

constexpr Rgb6 BaseColours[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},   {42, 21, 0},   {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr std::uint8_t GreyLevels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five intensity levels of each hue block, from deep to pale and bright
// to dark.
constexpr std::uint8_t BlockLevels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Hue i of a block: blue, rising red to magenta, falling blue to red, rising
// green to yellow, falling red to green, rising blue to cyan, falling green.
Rgb6 hue(const std::uint8_t (&lvl)[5], int i) {
    if (i <= 4) return {lvl[i], lvl[0], lvl[4]};
    if (i <= 8) return {lvl[4], lvl[0], lvl[8 - i]};
    if (i <= 12) return {lvl[4], lvl[i - 8], lvl[0]};
    if (i <= 16) return {lvl[16 - i], lvl[4], lvl[0]};
    if (i <= 20) return {lvl[0], lvl[4], lvl[i - 16]};
    return {lvl[0], lvl[24 - i], lvl[4]};
}

Palette buildDefault() {
    Palette palette{};  // 248..255 stay black
    for (int i = 0; i < 16; ++i) palette[i] = BaseColours[i];
    for (int i = 0; i < 16; ++i) palette[16 + i] = {GreyLevels[i], GreyLevels[i], GreyLevels[i]};
    for (int block = 0; block < 9; ++block) {
        for (int i = 0; i < 24; ++i) palette[32 + 24 * block + i] = hue(BlockLevels[block], i);
    }
    return palette;
}

}  // namespace

const Palette& defaultPalette() {
    static const Palette palette = buildDefault();
    return palette;
}

}  // namespace media
