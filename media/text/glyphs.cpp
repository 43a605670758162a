// The code page 437 glyphs, generated at build time from the console fonts.
#include <cstdint>

#include "media/text/glyphs.h"

namespace media {

namespace glyphdata {
extern const std::uint8_t vga8[256][8];
extern const std::uint8_t vga16[256][16];
}  // namespace glyphdata

const std::uint8_t* glyph8x8(std::uint8_t c) { return glyphdata::vga8[c]; }

const std::uint8_t* glyph8x16(std::uint8_t c) { return glyphdata::vga16[c]; }

}  // namespace media
