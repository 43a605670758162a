#include "palette.h"

namespace grh {
namespace {

constexpr std::array<Rgb6, 16> baseColours{{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> greyLevels{
    0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Five intensity levels per hue block, darkest first.
constexpr std::array<std::array<std::uint8_t, 5>, 9> blockLevels{{
    {0, 16, 31, 47, 63},
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

// Hue i of a block runs blue, magenta, red, yellow, green, cyan and back
// towards blue, one component rising or falling per step.
Rgb6 hue(const std::array<std::uint8_t, 5>& lvl, int i) {
    if (i <= 4) return {lvl[i], lvl[0], lvl[4]};
    if (i <= 8) return {lvl[4], lvl[0], lvl[8 - i]};
    if (i <= 12) return {lvl[4], lvl[i - 8], lvl[0]};
    if (i <= 16) return {lvl[16 - i], lvl[4], lvl[0]};
    if (i <= 20) return {lvl[0], lvl[4], lvl[i - 16]};
    return {lvl[0], lvl[24 - i], lvl[4]};
}

Palette6 buildDefaultPalette() {
    Palette6 p{};
    for (int i = 0; i < 16; ++i) p[i] = baseColours[i];
    for (int i = 0; i < 16; ++i) p[16 + i] = {greyLevels[i], greyLevels[i], greyLevels[i]};
    for (int b = 0; b < 9; ++b)
        for (int i = 0; i < 24; ++i) p[32 + 24 * b + i] = hue(blockLevels[b], i);
    for (int i = 248; i < 256; ++i) p[i] = {0, 0, 0};
    return p;
}

std::uint8_t widen6(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

}  // namespace

const Palette6& defaultPalette() {
    static const Palette6 palette = buildDefaultPalette();
    return palette;
}

Rgb8 widen(Rgb6 c) { return {widen6(c.r), widen6(c.g), widen6(c.b)}; }

std::optional<std::uint8_t> paletteIndexOf(Rgb8 c) {
    const Palette6& p = defaultPalette();
    for (int i = 0; i < 256; ++i)
        if (widen(p[i]) == c) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace grh
