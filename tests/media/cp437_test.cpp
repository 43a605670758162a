#include "media/text/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace media {
namespace {

TEST(Cp437, TypedGermanLettersArriveAsTheirBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xC3\xA4", "\x84"}, {"\xC3\xB6", "\x94"}, {"\xC3\xBC", "\x81"}, {"\xC3\x84", "\x8E"},
        {"\xC3\x96", "\x99"}, {"\xC3\x9C", "\x9A"}, {"\xC3\x9F", "\xE1"}, {"Jj+", "Jj+"},
    };
    for (const auto& [utf8, expected] : cases) EXPECT_EQ(typedTextToCp437(utf8), expected) << utf8;
}

TEST(Cp437, EveryPrintableByteComesBackFromItsCharacter) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) continue;  // the house sign: a typed DEL is no character
        const std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(typedTextToCp437(cp437ToUtf8(text)), text) << "byte " << byte;
        EXPECT_EQ(utf8CharToCp437(cp437ToUtf8(text)), text[0]) << "byte " << byte;
    }
}

TEST(Cp437, DropsControlsMissingCharactersAndMalformedBytes) {
    struct Case {
        std::string utf8;
        std::string expected;
    };
    const Case cases[] = {
        {"\x01\x1b\x7f", ""},          // control characters
        {"\xE2\x98\x83z", "z"},      // a character the code page lacks
        {"a\x80z", "az"},              // stray continuation byte
        {"a\xC3", "a"},                // cut-off sequence at the end
        {"\xC3z", "z"},                // cut-off sequence before a character
        {"\xC0\xA0", ""},              // overlong space
        {"\xE0\x80\xA0", ""},          // overlong space, three bytes
        {"\xFF\xFE", ""},              // bytes that never start a sequence
        {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},  // box drawing
    };
    for (const Case& c : cases) EXPECT_EQ(typedTextToCp437(c.utf8), c.expected);
}

}  // namespace
}  // namespace media
