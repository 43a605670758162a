#include "media/input/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace media {
namespace {

struct TextCase {
    const char* utf8;
    std::vector<std::string> expected;
};

TEST(TextInput, GivesOneCodePage437KeyPerCharacter) {
    const std::vector<TextCase> cases = {
        {"a", {"a"}},
        {"J", {"J"}},
        {"~", {"~"}},
        {"ab", {"a", "b"}},
        {"\xC3\xA4", {"\x84"}},              // ä
        {"\xC3\xB6", {"\x94"}},              // ö
        {"\xC3\xBC", {"\x81"}},              // ü
        {"\xC3\x84", {"\x8E"}},              // Ä
        {"\xC3\x96", {"\x99"}},              // Ö
        {"\xC3\x9C", {"\x9A"}},              // Ü
        {"\xC3\x9F", {"\xE1"}},              // ß
        {"\xC2\xA7", {}},                    // §: not in the code page
        {"\xE2\x82\xAC", {}},                // €: not in the code page
        {"x\xE2\x82\xACy", {"x", "y"}},      // only the missing one is dropped
        {" ", {}},                           // the space bar is a key, not text
        {"\xF0\x9F\x98\x80", {}},            // an emoji
    };
    for (const TextCase& c : cases) EXPECT_EQ(textInputKeys(c.utf8), c.expected) << c.utf8;
}

}  // namespace
}  // namespace media
