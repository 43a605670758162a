// orsim as a program: its command line contract, its outputs, and whole runs
// of the game on generated game files.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/runner/orsim_path.h"
#include "tests/runner/process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runProcess;
using testing_support::TempDir;
using testing_support::writeFile;
using testing_support::writeGameData;

using namespace std::string_literals;

using testing_support::Orsim;

// Returns the last line of the output with trailing newlines removed, so "a\nb\n\n" gives "b".
// Output without a newline comes back whole, and empty output gives "".
std::string lastLine(const std::string& out) {
    std::string text = out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

// Sets only the child's working folder, so relative output names on the command line are created
// there.
testing_support::ProcessOptions startingIn(const fs::path& directory) {
    testing_support::ProcessOptions options;
    options.directory = directory;
    return options;
}

// Reads only the PNG header through libpng's simplified API and returns width and height. An
// unreadable or missing file gives {0, 0}, which fails every size check below.
std::pair<unsigned, unsigned> pngSize(const fs::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {0, 0};
    const std::pair<unsigned, unsigned> size{png.width, png.height};
    png_image_free(&png);
    return size;
}

// Each option, key-script form and summary field listed must appear somewhere in the --help
// output. The missing part is printed on failure.
TEST(Orsim, HelpDocumentsTheContract) {
    const auto result = runProcess(Orsim, {"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* part : {"--data DIR", "--keys FILE", "--until-poll N", "--until-time", "--dump-screen",
                             "--dump-png", "--sound-log", "--audio", "--trace", "poll N KEY", "at SECONDS KEY",
                             "char:X", "code:A,B", "polls=N", "stop=REASON"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
}

// Every bad invocation must exit with status 2, print nothing on standard output, and write an
// error that starts with "orsim: " and contains the expected phrase.
TEST(Orsim, BadArgumentsEndWithStatus2AndAClearMessage) {
    TempDir dir;
    writeFile(dir.path() / "bad.keys", "poll 1 space\nat x enter\n");
    writeFile(dir.path() / "old.keys", "# Orbit Ranger recording\n# version 0.9.0\npoll 3 space\n");
    writeFile(dir.path() / "torn.keys", "# Orbit Ranger recording\n# version " ORANGER_VERSION "\n# orscore.hi fd0\n");
    struct Bad {
        std::vector<std::string> arguments;
        const char* says;
    };
    // Paths under "no" point into a folder that does not exist, so --record, --dump-png and
    // --trace cannot create their files. The first case passes no arguments at all.
    const Bad cases[] = {
        {{}, "--data DIR is required"},
        {{"--data", (dir.path() / "none").string()}, "cannot enter --data"},
        {{"--data", dir.path().string(), "--keys", (dir.path() / "none.keys").string()}, "cannot read key script"},
        {{"--data", dir.path().string(), "--keys", (dir.path() / "bad.keys").string()}, "line 2: at needs"},
        {{"--data", dir.path().string(), "--keys", (dir.path() / "old.keys").string()},
         "line 2: recorded by version 0.9.0, this is " ORANGER_VERSION},
        {{"--data", dir.path().string(), "--keys", (dir.path() / "torn.keys").string()}, "line 3: orscore.hi needs"},
        {{"--data", dir.path().string(), "--record", (dir.path() / "no" / "r.keys").string()}, "cannot write"},
        {{"--data", dir.path().string(), "--until-poll", "none"}, "--until-poll needs"},
        {{"--data", dir.path().string(), "--dump-png", (dir.path() / "no" / "s.png").string()}, "cannot write"},
        {{"--data", dir.path().string(), "--trace", (dir.path() / "no" / "t").string()}, "cannot write"},
    };
    for (const Bad& c : cases) {
        const auto result = runProcess(Orsim, c.arguments);
        EXPECT_EQ(result.status, 2) << c.says;
        EXPECT_TRUE(result.out.empty()) << c.says;
        EXPECT_TRUE(result.err.starts_with("orsim: ")) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

// Runs from an empty folder with every output given a relative name. Each file must land in that
// folder and none in the data folder.
TEST(Orsim, StopAtAPollWritesEveryOutputBesideWhereItStarted) {
    TempDir data, here;
    writeGameData(data.path(), 1234);
    const auto result = runProcess(Orsim,
                                   {"--data", data.path().string(), "--until-poll", "1", "--dump-screen", "s.raw",
                                    "--dump-png", "s.png", "--sound-log", "s.log", "--audio", "a.wav", "--trace",
                                    "t.json"},
                                   startingIn(here.path()));
    // ASSERT rather than EXPECT, because the file checks below mean nothing if the run failed.
    ASSERT_EQ(result.status, 0) << result.err;
    // A stop at poll 1 reports polls=0. Every other number only has to be a signed integer, and
    // time must show exactly six decimals.
    const std::regex summary(
        R"(polls=0 time=[0-9]+\.[0-9]{6} score=-?[0-9]+ highScore=-?[0-9]+ lives=-?[0-9]+ waveId=-?[0-9]+ )"
        R"(waveTick=-?[0-9]+ shipX=-?[0-9]+ alienX=-?[0-9]+ alienY=-?[0-9]+ stop=poll)");
    EXPECT_TRUE(std::regex_match(lastLine(result.out), summary)) << result.out;

    // The raw dump is one byte per pixel of the 320 by 200 graphics screen: 320 * 200 = 64000.
    EXPECT_EQ(readFile(here.path() / "s.raw").size(), 64000u);
    EXPECT_EQ(pngSize(here.path() / "s.png"), (std::pair<unsigned, unsigned>{320, 200}));
    // The audio file must at least start with the RIFF tag of a WAV file.
    EXPECT_TRUE(readFile(here.path() / "a.wav").starts_with("RIFF"));
    EXPECT_TRUE(fs::exists(here.path() / "s.log"));
    EXPECT_TRUE(fs::exists(here.path() / "t.json"));
    EXPECT_FALSE(fs::exists(data.path() / "s.raw"));
}

TEST(Orsim, StopsAtTheVirtualTimeGiven) {
    TempDir data;
    writeGameData(data.path(), 0);
    // Zero, a whole number and a fraction are each passed through std::to_string, which gives six
    // decimals such as "31.250000".
    for (const double stop : {0.0, 3.0, 31.25}) {
        const auto result = runProcess(Orsim, {"--data", data.path().string(), "--until-time", std::to_string(stop)});
        ASSERT_EQ(result.status, 0) << result.err;
        std::smatch match;
        const std::string line = lastLine(result.out);
        ASSERT_TRUE(std::regex_search(line, match, std::regex(R"( time=([0-9.]+) .* stop=time$)"))) << line;
        // Exactly there, or on the first sound tick past it when a wait for
        // sound was under way.
        EXPECT_GE(std::stod(match[1]), stop) << line;
        // The upper bound is the stop plus one tick of 2048 / 1193180 seconds plus 1e-6 of slack.
        // For a stop at 3.0 the reported time must stay below about 3.0017174.
        EXPECT_LT(std::stod(match[1]), stop + 2048.0 / 1193180.0 + 1e-6) << line;
    }
}

// Leaves the title, the first announcement, ends the game with ESC, leaves
// the game-over screen and answers the prompt with "n". The times leave
// seconds of room on either side of each screen.
constexpr const char* ToTheFarewell =
    "at 30 space  # title\n"
    "at 40 space  # announcement\n"
    "at 50 esc\n"
    "at 60 space  # game over\n"
    "at 70 char:n\n";

// Plays ToTheFarewell with the key file and outputs named relative to a working folder apart from
// the data. The run must end at the farewell and keep the high score 1234 that writeGameData
// stored.
TEST(Orsim, KeyScriptPlaysTheGameToItsFarewell) {
    TempDir data, here;
    writeGameData(data.path(), 1234);
    writeFile(here.path() / "k", ToTheFarewell);
    const auto result = runProcess(Orsim,
                                   {"--data", data.path().string(), "--keys", "k", "--dump-png", "end.png",
                                    "--sound-log", "s.log", "--trace", "t.json"},
                                   startingIn(here.path()));
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string line = lastLine(result.out);
    EXPECT_TRUE(line.ends_with(" stop=farewell")) << line;
    EXPECT_NE(line.find(" highScore=1234 "), std::string::npos) << line;
    EXPECT_NE(line.find(" lives=5 "), std::string::npos) << line;
    // The farewell leaves the text screen.
    EXPECT_EQ(pngSize(here.path() / "end.png"), (std::pair<unsigned, unsigned>{640, 400}));

    const std::string sounds = readFile(here.path() / "s.log");
    // The sound log must contain at least one whole line of the tone form soundLogLine writes: the
    // word, then two whole numbers separated by tabs.
    EXPECT_TRUE(std::regex_search(sounds, std::regex("^tone\t[0-9]+\t[0-9]+$", std::regex::multiline)));
    const std::string trace = readFile(here.path() / "t.json");
    // The trace must contain a gameOver event as a whole line, in the form traceLine gives when it
    // is passed no fields.
    EXPECT_TRUE(std::regex_search(trace, std::regex(R"(^\{"time":[0-9.]+,"type":"gameOver"\}$)",
                                                    std::regex::multiline)))
        << trace;
}

// Without orscore.hi, the first space ends the run with a fatal stop. orsim still exits with 0,
// puts the message in the summary's stop field and repeats it on standard error.
TEST(Orsim, FatalStopIsReportedWithItsMessage) {
    TempDir data;
    writeGameData(data.path(), 0);
    fs::remove(data.path() / "orscore.hi");  // read right after the title
    writeFile(data.path() / "k", "at 30 space\n");
    // The key file sits in the data folder and is passed by full path, because the child starts in
    // the test's own working folder.
    const auto result = runProcess(Orsim, {"--data", data.path().string(), "--keys", (data.path() / "k").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(lastLine(result.out).ends_with(" stop=fatal: File not found")) << result.out;
    EXPECT_NE(result.err.find("File not found"), std::string::npos);
}

}  // namespace

// A truncated orscore.hi ends the run with "Bad file mode", yet the summary shows what was already
// read. Three or four data bytes still give 12345 and 7. One byte gives a high score of 57 with
// lives 0, and a cut header leaves both at 0.
TEST(Orsim, AShortHighScoreFileStoresTheWordsItHoldsBeforeTheStop) {
    // highScore 12345 and lives 7 in the first four data bytes.
    const std::string header = "\xFD\0\0\x68\xA9\x0A\0"s;
    struct Case {
        const char* name;
        std::string file;
        const char* summary;
    };
    // As the case names say, the header announces 10 data bytes, so the cases differ only in how
    // many follow. The last case cuts the header itself to 6 of its 7 bytes.
    const Case cases[] = {
        {"4 of 10 data bytes", header + "\x39\x30\x07\x00"s, " highScore=12345 lives=7 "},
        {"3 of 10 data bytes", header + "\x39\x30\x07"s, " highScore=12345 lives=7 "},
        {"1 of 10 data bytes", header + "\x39"s, " highScore=57 lives=0 "},
        {"a header cut short", header.substr(0, 6), " highScore=0 lives=0 "},
    };
    for (const Case& c : cases) {
        TempDir data;
        // A fresh folder for each case, so one case's file never carries over into the next.
        writeGameData(data.path(), 0);
        writeFile(data.path() / "orscore.hi", c.file);
        writeFile(data.path() / "k", "at 30 space\n");
        const auto result = runProcess(Orsim, {"--data", data.path().string(), "--keys", (data.path() / "k").string()});
        const std::string line = lastLine(result.out);
        EXPECT_TRUE(line.ends_with(" stop=fatal: Bad file mode")) << c.name << ": " << line;
        EXPECT_NE(line.find(c.summary), std::string::npos) << c.name << ": " << line;
    }
}
