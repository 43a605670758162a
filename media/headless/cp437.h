// Conversion between the program's code page 437 texts and the UTF-8 of the
// terminal and of the runner's key scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace media::headless {

// Every code page 437 byte has a Unicode character, so this never fails.
std::string cp437ToUtf8(std::string_view text);

// The code page 437 byte of one UTF-8 encoded character; nothing when
// `character` is not exactly one character or has no byte in the code page.
std::optional<char> utf8CharToCp437(std::string_view character);

// A whole UTF-8 text in code page 437; characters without a byte become '?'
// and malformed bytes are taken as they are.
std::string utf8ToCp437(std::string_view text);

}  // namespace media::headless
