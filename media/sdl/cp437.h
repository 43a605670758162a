// Conversion of typed text (UTF-8, as the desktop delivers it) to the code
// page 437 bytes that the game's key values hold.
#pragma once

#include <string>
#include <string_view>

namespace media::sdl {

// The code page 437 byte of a Unicode code point, or 0 when the code page has
// no printable character for it (control characters included).
unsigned char cp437FromCodePoint(char32_t codePoint);

// Converts UTF-8 text to code page 437, dropping every character the code
// page cannot show and every malformed byte sequence.
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace media::sdl
