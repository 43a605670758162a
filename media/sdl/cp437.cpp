#include "media/sdl/cp437.h"

#include <array>
#include <cstdint>

namespace media::sdl {

namespace {

// The characters of bytes 80h..FFh. E1h serves as both sharp s and beta.
constexpr std::array<char16_t, 128> UpperHalf = {
    // 80h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 90h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // A0h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // C0h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // D0h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // F0h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Other spellings of characters the code page has: the Greek small beta
// (for E1h) and the micro sign's Greek twin (for E6h).
struct Alias {
    char32_t codePoint;
    unsigned char byte;
};
constexpr std::array<Alias, 2> Aliases = {{{0x03B2, 0xE1}, {0x03BC, 0xE6}}};

// Decodes one UTF-8 sequence at `pos`; returns U+FFFF for a malformed one
// (which never maps) and advances `pos` past what it consumed.
char32_t decodeUtf8(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos++]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return 0xFFFF;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size()) return 0xFFFF;
        const auto next = static_cast<unsigned char>(s[pos]);
        if ((next & 0xC0) != 0x80) return 0xFFFF;  // leave it for the next character
        cp = (cp << 6) | (next & 0x3F);
        ++pos;
    }
    constexpr char32_t Shortest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < Shortest[extra]) return 0xFFFF;  // overlong: not a real character
    return cp;
}

}  // namespace

unsigned char cp437FromCodePoint(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<unsigned char>(codePoint);
    for (std::size_t i = 0; i < UpperHalf.size(); ++i) {
        if (UpperHalf[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    }
    for (const Alias& alias : Aliases) {
        if (alias.codePoint == codePoint) return alias.byte;
    }
    return 0;
}

std::string cp437FromUtf8(std::string_view utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const unsigned char byte = cp437FromCodePoint(decodeUtf8(utf8, pos));
        if (byte != 0) out.push_back(static_cast<char>(byte));
    }
    return out;
}

}  // namespace media::sdl
