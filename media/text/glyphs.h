// The glyphs of code page 437 in the 8x8 (graphics Screen) and 8x16 (text
// screen) fonts.
#pragma once

#include <cstdint>

namespace media {

// The glyph of character c, one byte per row, bit 7 the leftmost pixel.
const std::uint8_t* glyph8x8(std::uint8_t c);
const std::uint8_t* glyph8x16(std::uint8_t c);

}  // namespace media
