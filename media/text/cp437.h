// Conversion between the program's code page 437 texts and UTF-8: the
// terminal's encoding, the runner's key scripts and the desktop's typed text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace media {

// Every code page 437 byte has a Unicode character, so this never fails.
std::string cp437ToUtf8(std::string_view text);

// The code page 437 byte of one UTF-8 encoded character; nothing when
// `character` is not exactly one character or has no byte in the code page.
std::optional<char> utf8CharToCp437(std::string_view character);

// A whole UTF-8 text in code page 437; characters without a byte become '?'
// and malformed bytes are taken as they are.
std::string utf8ToCp437(std::string_view text);

// Typed text in code page 437: characters the code page has, in order;
// control characters, characters it lacks and malformed bytes are dropped.
std::string typedTextToCp437(std::string_view utf8);

}  // namespace media
