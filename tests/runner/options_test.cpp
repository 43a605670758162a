/*
 * These tests check that parseArguments turns orsim's argument list into Options or throws
 * UsageError. Each option's value is read from the argument that follows it, and the optional stop
 * limits stay empty when not given. The error messages must say what is wrong: a missing or
 * repeated option, a bad number, an unknown argument, or an option that needs another one.
 */
#include "tools/orsim/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orsim {
namespace {

TEST(Arguments, EveryOptionIsRead) {
    // Every value option is given once, so a mix-up between fields would show as a wrong value.
    const Options options = parseArguments({"--data", "d", "--keys", "k", "--until-poll", "120", "--until-time",
                                            "2.5", "--dump-screen", "s.raw", "--dump-png", "s.png", "--sound-log",
                                            "s.log", "--audio", "a.wav", "--trace", "t.json"});
    EXPECT_EQ(options.dataDir, "d");
    EXPECT_EQ(options.keysFile, "k");
    EXPECT_EQ(options.untilPoll, 120u);
    EXPECT_DOUBLE_EQ(options.untilTime.value(), 2.5);
    EXPECT_EQ(options.dumpScreen, "s.raw");
    EXPECT_EQ(options.dumpPng, "s.png");
    EXPECT_EQ(options.soundLog, "s.log");
    EXPECT_EQ(options.audio, "a.wav");
    EXPECT_EQ(options.trace, "t.json");
    EXPECT_FALSE(options.help);
}

TEST(Arguments, OnlyDataIsRequired) {
    const Options options = parseArguments({"--data", "."});
    // untilPoll and untilTime are tested as empty optionals, not as zero.
    EXPECT_FALSE(options.untilPoll);
    EXPECT_FALSE(options.untilTime);
    EXPECT_TRUE(options.keysFile.empty());
    // --help on its own is accepted even though --data is missing.
    EXPECT_TRUE(parseArguments({"--help"}).help);
}

TEST(Arguments, BadCommandLinesSayWhatIsWrong) {
    struct Bad {
        std::vector<std::string> arguments;
        const char* says;
    };
    // Poll limits must be whole numbers from 1. Time limits must not be negative or nan. Any
    // option given twice is refused. --speed must be 1 or max and needs --live. --video needs a
    // name ending in .webm or .mp4 with something before the dot, and --video-rest-limit needs
    // --video.
    const Bad cases[] = {
        {{}, "--data DIR is required"},
        {{"--keys", "k"}, "--data DIR is required"},
        {{"--data"}, "--data needs a value"},
        {{"--data", "d", "--until-poll", "0"}, "--until-poll needs a whole number"},
        {{"--data", "d", "--until-poll", "12x"}, "--until-poll needs"},
        {{"--data", "d", "--until-poll", "-3"}, "--until-poll needs"},
        {{"--data", "d", "--until-time", "-1"}, "--until-time needs"},
        {{"--data", "d", "--until-time", "nan"}, "--until-time needs"},
        {{"--data", "d", "--until-time", "1", "--until-time", "2"}, "given twice"},
        {{"--data", "d", "--data", "e"}, "given twice"},
        {{"--data", "d", "--pace", "2"}, "unknown argument \"--pace\""},
        {{"--data", "d", "--live", "http://b/", "--name", "Ann", "--speed", "2"}, "--speed is 1 or max, got \"2\""},
        {{"--data", "d", "--speed", "1"}, "go with --live"},
        {{"--data", "d", "extra"}, "unknown argument \"extra\""},
        {{"--data", ""}, "non-empty"},
        {{"--data", "d", "--video-rest-limit", "1"}, "--video-rest-limit needs --video"},
        {{"--data", "d", "--video", "run.avi"}, "--video needs FILE.webm or FILE.mp4, got \"run.avi\""},
        {{"--data", "d", "--video", "run.webm.part"}, "--video needs FILE.webm or FILE.mp4"},
        {{"--data", "d", "--video", ".mp4"}, "--video needs FILE.webm or FILE.mp4"},
        {{"--data", "d", "--video", "v.webm", "--video-rest-limit", "-1"}, "--video-rest-limit needs a number"},
        {{"--data", "d", "--video", "v.webm", "--video-rest-limit", "1", "--video-rest-limit", "2"}, "given twice"},
    };
    for (const Bad& c : cases) {
        try {
            parseArguments(c.arguments);
            // Any case that parses without throwing counts as a failure; otherwise the message
            // must contain the expected text.
            ADD_FAILURE() << "accepted: " << testing::PrintToString(c.arguments);
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace orsim
