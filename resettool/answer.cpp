/*
 * Takes the first item of a typed line by the rules that answer.h gives.
 */
#include "resettool/answer.h"

namespace topwipe {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::optional<std::string> firstItem(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    line.remove_prefix(i);

    if (!line.empty() && line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        // An unclosed quote takes the rest of the line as the item, so "\"abc" gives "abc".
        if (close == std::string_view::npos) return std::string(line.substr(1));  // quote left open
        std::string_view rest = line.substr(close + 1);
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
        // After the closing quote, only blanks may follow. "\"J\" " gives J, but "\"J\",x" gives
        // nothing.
        if (!rest.empty()) return std::nullopt;
        return std::string(line.substr(1, close - 1));
    }

    const std::size_t comma = line.find(',');
    // A comma means another item follows, so both "J,N" and "J," give nothing and the question is
    // asked again.
    if (comma != std::string_view::npos) return std::nullopt;
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return std::string(line);
}

}  // namespace topwipe
