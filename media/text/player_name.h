// The names players give themselves on a high-score board: text of up to 24 characters, kept
// exactly as given but for the spaces around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace media {

inline constexpr std::size_t LongestName = 24;

struct NameCheck {
    std::string name;   // trimmed, when it is fine
    std::string fault;  // otherwise, one sentence
};

// Checks a name: valid UTF-8, no control characters, and 1 to LongestName
// characters once the spaces around it are trimmed.
NameCheck checkName(std::string_view given);

}  // namespace media
