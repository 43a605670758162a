// Whole numbers from the board's command line, queries and paths: the
// whole text, in decimal, or nothing.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orboard {

template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An entry's or a live run's id, as a path names it: 1 or more.
inline std::optional<std::int64_t> positiveId(std::string_view text) {
    const auto id = wholeNumber<std::int64_t>(text);
    return id && *id > 0 ? id : std::nullopt;
}

}  // namespace orboard
