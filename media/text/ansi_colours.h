// The ANSI foreground codes of the text screen's colours 0..15, for writing
// the program's texts to a terminal in their colours.
#pragma once

#include <array>

namespace media {

inline constexpr std::array<int, 16> AnsiForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                       90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace media
