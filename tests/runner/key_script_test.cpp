/*
 * These tests check how key names and key scripts become the keys that pollKey hands back.
 * keyValue turns a name (a named key, "char:" with one character, or "code:" with one or two
 * comma-separated numbers) into a byte string, and throws KeyScriptError for anything else.
 * parseKeyScript reads "poll N KEY" and "at SECONDS KEY" lines into events in file order, and
 * reports bad lines by their number.
 */
#include "media/input/key_script.h"

#include <gtest/gtest.h>

#include <string>

namespace media {
namespace {

using namespace std::string_literals;

struct KeyCase {
    const char* name;
    std::string value;
};

TEST(KeyValue, NamesGiveTheKeyValuesOfPollKey) {
    const KeyCase cases[] = {
        {"left", "\0\x4B"s},   {"right", "\0\x4D"s},  {"up", "\0\x48"s},    {"down", "\0\x50"s},
        {"space", " "s},       {"esc", "\x1B"s},      {"enter", "\r"s},     {"char:J", "J"s},
        {"char:n", "n"s},      {"char:#", "#"s},      {"char:ä", "\x84"s},  {"char:ö", "\x94"s},
        {"char:ü", "\x81"s},   {"char:Ü", "\x9A"s},   {"code:13", "\r"s},   {"code:0", "\0"s},
        {"code:255", "\xFF"s}, {"code:0,59", "\0;"s}, {"code:75,77", "KM"s},
    };
    // A non-ASCII character after "char:" is given in UTF-8 in the name but yields a single byte.
    for (const KeyCase& c : cases) EXPECT_EQ(keyValue(c.name), c.value) << c.name;
}

TEST(KeyValue, UnknownOrMalformedNamesAreRefused) {
    // Names are case-sensitive. "char:" needs exactly one character, and "code:" needs one or two
    // whole numbers from 0 to 255 with no spaces or empty parts.
    for (const char* name : {"Left", "tab", "", "char:", "char:ab", "char:\xE2\x82\xAC", "code:", "code:256",
                             "code:-1", "code:1,", "code:1,2,3", "code:x", "code: 1"}) {
        EXPECT_THROW(keyValue(name), KeyScriptError) << name;
    }
}

TEST(KeyScript, ReadsEventsInFileOrderSkippingCommentsAndBlankLines) {
    // This covers a trailing comment after the key, a leading tab, a CRLF ending and a last line
    // with no newline. Two events share poll 3 and must stay in file order.
    const auto events = parseKeyScript(
        "# leave the title\n"
        "\n"
        "poll 3 space   # at once\n"
        "\tat 1.5 char:j\r\n"
        "poll 3 left\n"
        "at 0 code:0,59");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].trigger, KeyEvent::Trigger::Poll);
    EXPECT_EQ(events[0].poll, 3u);
    EXPECT_EQ(events[0].key, " ");
    EXPECT_EQ(events[1].trigger, KeyEvent::Trigger::Time);
    EXPECT_DOUBLE_EQ(events[1].time, 1.5);
    EXPECT_EQ(events[1].key, "j");
    EXPECT_EQ(events[2].key, "\0\x4B"s);
    EXPECT_DOUBLE_EQ(events[3].time, 0.0);
    EXPECT_EQ(events[3].key, "\0;"s);
}

TEST(KeyScript, ErrorsNameTheLine) {
    struct BadLine {
        const char* line;
        const char* says;
    };
    const BadLine cases[] = {
        {"poll 0 space", "line 2: poll needs a whole number from 1"},
        {"poll 2.5 space", "line 2: poll needs"},
        {"at -1 space", "line 2: at needs a number of seconds"},
        {"at soon space", "line 2: at needs"},
        {"at inf space", "line 2: at needs"},
        {"wait 3 space", "line 2: unknown event \"wait\""},
        {"poll 3", "line 2: expected"},
        {"poll 3 space enter", "line 2: expected"},
        {"poll 3 spacebar", "line 2: unknown key \"spacebar\""},
    };
    for (const BadLine& c : cases) {
        try {
            parseKeyScript(std::string("poll 1 space\n") + c.line + "\n");
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const KeyScriptError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace media
