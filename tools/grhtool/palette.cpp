/*
 * Copies the media layer's default palette into this tool's 6-bit table once, on first use, and
 * converts its entries to 8-bit PNG colours. The reverse lookup scans all 256 entries in order, so
 * the lowest matching index wins.
 */
#include "palette.h"

#include "media/screen/palette.h"

namespace grh {
namespace {

// The game's own default palette, in this tool's 6-bit entries.
Palette6 buildDefaultPalette() {
    const media::Palette& game = media::defaultPalette();
    Palette6 p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = {game[i].red, game[i].green, game[i].blue};
    return p;
}

// Rounds to the nearest value: 1 gives (255 + 31) / 63 = 4.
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
