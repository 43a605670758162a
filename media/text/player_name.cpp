/*
 * Checks a player's name in three steps: decode it to code points, rejecting bad UTF-8 and any
 * control character; trim the ASCII spaces at both ends; count the code points left against
 * LongestName. The returned NameCheck holds either the trimmed name with an empty fault, or an
 * empty name with a one-sentence fault.
 */
#include "media/text/player_name.h"

#include <cstdint>
#include <vector>

namespace media {

namespace {

// The code points of `text`, or nothing when it is not UTF-8 (overlong
// forms, surrogates and values past U+10FFFF included).
std::optional<std::vector<char32_t>> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t point = 0;
        // The smallest value this length may encode, which rejects overlong forms: C0 80 decodes
        // to 0, which is below 0x80.
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1, point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, point = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, point = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, point = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the text is malformed.
        if (i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = point << 6 | (next & 0x3F);
        }
        // A surrogate such as ED A0 80 (U+D800) is rejected here even though it is well formed.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// C0 controls, DEL and the C1 controls; tabs and newlines are among them, so only spaces remain to
// trim.
bool isControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

}  // namespace

NameCheck checkName(std::string_view given) {
    const auto points = codePoints(given);
    if (!points) return {"", "the name is not UTF-8 text"};
    for (const char32_t point : *points) {
        if (isControl(point)) return {"", "the name holds a control character"};
    }
    // Only ' ' is trimmed; a name of nothing but spaces counts as empty.
    const std::size_t first = given.find_first_not_of(' ');
    if (first == std::string_view::npos) return {"", "the name is empty"};
    const std::string_view trimmed = given.substr(first, given.find_last_not_of(' ') - first + 1);
    // Cutting at ASCII spaces leaves valid UTF-8, so the dereference holds. Code points are
    // counted, not bytes: "ü" is two bytes but one character.
    if (codePoints(trimmed)->size() > LongestName) {
        return {"", "the name is longer than " + std::to_string(LongestName) + " characters"};
    }
    return {std::string(trimmed), ""};
}

}  // namespace media
