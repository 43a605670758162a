// The default 256-colour palette of the game's screen (the media layer's own):
// 16 base colours, a grey ramp, nine blocks of 24 hues and eight blacks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace grh {

// One palette entry as the screen holds it: 6-bit components 0..63.
struct Rgb6 {
    std::uint8_t r, g, b;
    bool operator==(const Rgb6&) const = default;
};

// The same colour widened to 8-bit components, as stored in a PNG.
struct Rgb8 {
    std::uint8_t r, g, b;
    bool operator==(const Rgb8&) const = default;
};

using Palette6 = std::array<Rgb6, 256>;

const Palette6& defaultPalette();

// 0..63 to 0..255, rounded to the nearest value (63 -> 255, 42 -> 170).
Rgb8 widen(Rgb6 c);

// The lowest palette index whose widened colour is exactly c; the palette
// holds many duplicates (all the blacks), and the lowest keeps black at 0.
std::optional<std::uint8_t> paletteIndexOf(Rgb8 c);

}  // namespace grh
