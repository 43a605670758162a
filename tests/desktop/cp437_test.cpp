#include "media/sdl/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace media::sdl {
namespace {

// The C library's own IBM437 converter, as an independent reference.
std::string utf8FromCp437(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) return {};
    return std::string(out, sizeof out - outLeft);
}

TEST(Cp437, EveryPrintableByteComesBackFromItsCharacter) {
    if (utf8FromCp437('A') != "A") GTEST_SKIP() << "no IBM437 converter in the C library";
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) continue;  // the house sign: a typed DEL is no character
        const std::string utf8 = utf8FromCp437(static_cast<unsigned char>(byte));
        ASSERT_FALSE(utf8.empty()) << byte;
        EXPECT_EQ(cp437FromUtf8(utf8), std::string(1, static_cast<char>(byte))) << "byte " << byte;
    }
}

TEST(Cp437, DropsControlsMissingCharactersAndMalformedBytes) {
    struct Case {
        std::string utf8;
        std::string expected;
    };
    const Case cases[] = {
        {"\x01\x1b\x7f", ""},          // control characters
        {"\xCE\xB2", "\xE1"},          // Greek beta shares sharp s's byte
        {"a\x80z", "az"},              // stray continuation byte
        {"a\xC3", "a"},                // cut-off sequence at the end
        {"\xC3z", "z"},                // cut-off sequence before a character
        {"\xC0\xA0", ""},              // overlong space
        {"\xE0\x80\xA0", ""},          // overlong space, three bytes
        {"\xFF\xFE", ""},              // bytes that never start a sequence
        {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},  // box drawing
    };
    for (const Case& c : cases) EXPECT_EQ(cp437FromUtf8(c.utf8), c.expected);
}

}  // namespace
}  // namespace media::sdl
