/*
 * Looks up query parameters and headers by name, returning the first pair's value; headers compare
 * case-insensitively, parameters exactly.
 */
#include <strings.h>

#include "orboard/http_server.h"

namespace orboard {

namespace {

std::optional<std::string> find(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view name,
                                bool ignoreCase) {
    for (const auto& [key, value] : pairs) {
        // Sizes are compared first, so strncasecmp covers both whole names and a key that merely
        // starts with the name never matches.
        const bool same = ignoreCase ? key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0
                                     : key == name;
        if (same) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> HttpRequest::param(std::string_view name) const { return find(query, name, false); }

std::optional<std::string> HttpRequest::header(std::string_view name) const { return find(headers, name, true); }

}  // namespace orboard
