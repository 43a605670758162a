/*
 * Tests for parseCommandLine and usageText. Each argument list gives one of four outcomes: Run
 * with its options filled in, Help, Version, or Error with a message. Options can be read on their
 * own and in combination: the last of two opposite flags wins, a value may follow '=', and some
 * options work only alongside others. Each rejected list must yield a one-line message containing
 * a given fragment. The usage text must show every option on its own line.
 */
#include "media/sdl/command_line.h"

#include <gtest/gtest.h>

#include "media/time/replay_speed.h"

#include <string>
#include <vector>

namespace media::sdl {
namespace {

using Outcome = CommandLine::Outcome;

// The list holds only the words after the program name: parse({}) runs, and a lone word such as
// game.keys is rejected as an unknown option, so nothing is skipped as argv[0].
CommandLine parse(std::vector<const char*> args) { return parseCommandLine(args); }

TEST(CommandLine, ReadsEachOption) {
    EXPECT_EQ(parse({}).outcome, Outcome::Run);
    EXPECT_EQ(parse({"--help"}).outcome, Outcome::Help);
    EXPECT_EQ(parse({"--version"}).outcome, Outcome::Version);

    // Values here come as the next word; the same options reappear below with '=' to cover both
    // spellings.
    const CommandLine all = parse({"--fullscreen", "--scale", "3", "--mute", "--record", "run.keys"});
    ASSERT_EQ(all.outcome, Outcome::Run) << all.error;
    EXPECT_EQ(all.options.fullscreen, true);
    EXPECT_EQ(all.options.scale, 3);
    EXPECT_TRUE(all.options.mute);
    EXPECT_EQ(all.options.recordPath, "run.keys");

    // The last of --fullscreen and --window wins; values may follow '='.
    const CommandLine window = parse({"--fullscreen", "--window", "--scale=2", "--replay=a b.keys", "--speed", "max"});
    ASSERT_EQ(window.outcome, Outcome::Run) << window.error;
    EXPECT_EQ(window.options.fullscreen, false);
    EXPECT_EQ(window.options.scale, 2);
    EXPECT_EQ(window.options.replayPath, "a b.keys");
    EXPECT_EQ(window.options.replaySpeed, MaxReplaySpeed);
    // A speed counts only with --replay; without --speed the value stays nullopt rather than 1, so
    // the player can tell a missing speed from one that was asked for.
    EXPECT_EQ(parse({"--replay", "r", "--speed=4"}).options.replaySpeed, 4.0);
    EXPECT_EQ(parse({"--replay", "r"}).options.replaySpeed, std::nullopt);
    EXPECT_FALSE(window.options.mute);
    // fullscreen is an optional: with neither --fullscreen nor --window it is empty, which is not
    // the same as false.
    EXPECT_FALSE(parse({}).options.fullscreen.has_value());

    // The name keeps its surrounding spaces; the name check below rejects only a name that is all
    // spaces. --record is allowed with --live, though --replay is not.
    const CommandLine live = parse({"--live", "http://board.example/", "--name", " Ann ", "--no-submit", "--record", "r"});
    ASSERT_EQ(live.outcome, Outcome::Run) << live.error;
    EXPECT_EQ(live.options.liveBoard, "http://board.example/");
    EXPECT_EQ(live.options.liveName, " Ann ");
    EXPECT_FALSE(live.options.liveSubmit);
    EXPECT_TRUE(parse({"--live", "https://b.example:8080/board", "--name", "Ann"}).options.liveSubmit);
}

TEST(CommandLine, RejectsWhatItCannotRead) {
    struct Case {
        std::vector<const char*> args;
        const char* errorPart;
    };
    // A few rules the cases pin down: only long options exist, so -h is unknown; --scale= passes
    // an empty value that is reported as not ''; the bounds are 1 to 16 for the scale and 24
    // characters for the name (the 25-letter name fails).
    const std::vector<Case> cases = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"-h"}, "unknown option '-h'"},
        {{"game.keys"}, "unknown option 'game.keys'"},
        {{"--scale"}, "--scale needs N"},
        {{"--scale", "0"}, "from 1 to 16"},
        {{"--scale", "17"}, "from 1 to 16"},
        {{"--scale", "2x"}, "not '2x'"},
        {{"--scale="}, "not ''"},
        {{"--mute=1"}, "--mute takes no value"},
        {{"--record"}, "--record needs FILE"},
        {{"--record", "a", "--replay", "b"}, "cannot be used together"},
        {{"--replay", "a", "--speed", "3"}, "--speed needs 1, 2, 4 or max, not '3'"},
        {{"--speed", "2"}, "--speed needs --replay"},
        {{"--live", "http://b.example/", "--name", "Ann", "--replay", "r"}, "--live and --replay cannot"},
        {{"--live", "http://b.example/"}, "--live needs --name NAME"},
        {{"--name", "Ann"}, "go with --live"},
        {{"--no-submit"}, "go with --live"},
        {{"--live", "ftp://b.example/", "--name", "Ann"}, "must start with http:// or https://"},
        {{"--live", "http://", "--name", "Ann"}, "is not an address"},
        // Names as the board checks them.
        {{"--live", "http://b.example/", "--name", "   "}, "the name is empty"},
        {{"--live", "http://b.example/", "--name", "Ann\tB"}, "control character"},
        {{"--live", "http://b.example/", "--name", "abcdefghijklmnopqrstuvwxy"}, "longer than 24"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.outcome, Outcome::Error) << c.errorPart;
        // Matching a fragment instead of the whole message lets the message add context, such as
        // the offending value.
        EXPECT_NE(line.error.find(c.errorPart), std::string::npos) << line.error;
        // A message must fit on one line, with no newline anywhere in it.
        EXPECT_EQ(line.error.find('\n'), std::string::npos) << "one line: " << line.error;
    }
}

TEST(CommandLine, UsageListsEveryOptionOnItsOwnLine) {
    const std::string usage = usageText();
    for (const char* option : {"--help", "--version", "--fullscreen", "--window", "--scale N", "--mute",
                               "--record FILE", "--replay FILE", "--speed SPEED", "--live URL", "--name NAME",
                               "--no-submit"}) {
        // Searching for newline, two spaces, the option and then a space means each option must
        // start its own indented line and be followed by more text on that line, with its
        // placeholder (N, FILE, ...) spelled as shown.
        EXPECT_NE(usage.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace media::sdl
