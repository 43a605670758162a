// The first item of a typed line, read the way the question's input reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace topwipe {

// Leading blanks are skipped; a quoted item runs to the next double quote;
// otherwise the item runs to the first comma, trailing spaces removed.
// Nothing when more follows the item ("Redo from start").
std::optional<std::string> firstItem(std::string_view line);

}  // namespace topwipe
