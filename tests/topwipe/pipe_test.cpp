// topwipe with standard input and output as pipes: the answers it takes,
// the file it writes or leaves, and how it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/runner/process.h"
#include "tests/topwipe/topwipe_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::readFile;
using testing_support::runProcess;
using testing_support::TempDir;
using testing_support::writeFile;
using topwipe_test::OldFile;
using topwipe_test::Topwipe;

// Matched exactly, so its count in the output equals the number of times the question was asked.
const std::string Question = "Derzeitigen HISCORE-Stand wirklich zurücksetzen<J/N>? ";
// The 17 bytes expected after a reset; the s suffix keeps the embedded zero bytes that a plain
// char literal would end at.
const std::string ResetFile = "\xFD\x00\x00\x36\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00"s;

// Searching again from at + 1 also counts overlapping matches.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

testing_support::ProcessResult runIn(const TempDir& dir, const std::string& input, long fileSizeLimit = -1) {
    testing_support::ProcessOptions options;
    options.directory = dir.path();
    options.input = input;
    options.fileSizeLimit = fileSizeLimit;
    return runProcess(Topwipe, {}, options);
}

// On pipes no escape sequences may appear: only the title line, the question and the newline after
// the answer.
TEST(TopwipePipe, ShowsTitleAndQuestionAsPlainText) {
    TempDir dir;
    const auto result = runIn(dir, "j\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "   Orbit Ranger\n" + Question + "\n");
    EXPECT_TRUE(result.err.empty()) << result.err;
}

// questions counts prompts and redos counts "Redo from start". In "x\nJa\n\"J\" x\nJ\n", x and Ja
// are asked again silently, "\"J\" x" holds two items and gets a redo, and J writes: 4 questions,
// 1 redo. A line without its newline still counts as an answer.
TEST(TopwipePipe, AnswersDecideWhetherTheFileIsWritten) {
    struct Case {
        const char* input;
        bool writes;
        int questions;
        int redos;
    };
    const Case cases[] = {
        {"J\n", true, 1, 0},           {"j\n", true, 1, 0},         {"N\n", false, 1, 0},
        {"n\n", false, 1, 0},          {" j \n", true, 1, 0},       {"\"J\"\n", true, 1, 0},
        {"J,N\nn\n", false, 2, 1},     {"Ja\nj\n", true, 2, 0},     {"\nN\n", false, 2, 0},
        {"x\nJa\n\"J\" x\nJ\n", true, 4, 1}, {"j\r\n", true, 1, 0}, {"j", true, 1, 0},
    };
    // Each answer runs both over an existing file and in an empty folder.
    for (const bool fileThere : {true, false}) {
        for (const Case& c : cases) {
            TempDir dir;
            if (fileThere) writeFile(dir.path() / "orscore.hi", OldFile);
            const auto result = runIn(dir, c.input);
            const std::string label = std::string(c.input) + (fileThere ? " over a file" : " without a file");
            EXPECT_EQ(result.status, 0) << label;
            EXPECT_EQ(count(result.out, Question), static_cast<std::size_t>(c.questions)) << label;
            EXPECT_EQ(count(result.out, "Redo from start\n"), static_cast<std::size_t>(c.redos)) << label;
            // A written file must hold exactly ResetFile; a refusal leaves an old file as it was,
            // and with no file it creates none.
            if (c.writes) {
                EXPECT_EQ(readFile(dir.path() / "orscore.hi"), ResetFile) << label;
            } else if (fileThere) {
                EXPECT_EQ(readFile(dir.path() / "orscore.hi"), OldFile) << label;
            } else {
                EXPECT_FALSE(fs::exists(dir.path() / "orscore.hi")) << label;
            }
        }
    }
}

// Input "J" is supplied, yet the file must stay OldFile, proving that no option reached the
// question. With "--version --help", the help text wins.
TEST(TopwipePipe, OptionsAnswerWithoutAskingOrTouchingTheFile) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* outPart;  // in standard output ("" for none)
        const char* errPart;  // in standard error ("" for none)
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: topwipe [OPTION]...\n", ""},
        {{"--version"}, 0, "topwipe " ORANGER_VERSION "\n", ""},
        {{"--version", "--help"}, 0, "Usage: topwipe", ""},
        {{"--wipe"}, 2, "", "topwipe: unknown option '--wipe'\nUsage: topwipe [OPTION]...\n"},
        {{"J"}, 2, "", "unknown option 'J'"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.path() / "orscore.hi", OldFile);
        testing_support::ProcessOptions options;
        options.directory = dir.path();
        options.input = "J\n";
        const auto result = runProcess(Topwipe, c.args, options);
        const std::string label = c.args[0];
        EXPECT_EQ(result.status, c.status) << label;
        // An empty expected part means that stream must be empty.
        if (*c.outPart != '\0') {
            EXPECT_NE(result.out.find(c.outPart), std::string::npos) << label << ": " << result.out;
        } else {
            EXPECT_EQ(result.out, "") << label;
        }
        if (*c.errPart != '\0') {
            EXPECT_NE(result.err.find(c.errPart), std::string::npos) << label << ": " << result.err;
        } else {
            EXPECT_EQ(result.err, "") << label;
        }
        EXPECT_EQ(readFile(dir.path() / "orscore.hi"), OldFile) << label << ": the question was asked";
    }
}

// The file is replaced rather than overwritten in place, so the 300 extra bytes do not survive.
TEST(TopwipePipe, LongerFileIsReplacedByExactly17Bytes) {
    TempDir dir;
    writeFile(dir.path() / "orscore.hi", OldFile + std::string(300, 'x'));
    EXPECT_EQ(runIn(dir, "J\n").status, 0);
    EXPECT_EQ(readFile(dir.path() / "orscore.hi"), ResetFile);
}

// Input that ends without a valid answer gives status 1 and "end of input", and the file is left
// alone.
TEST(TopwipePipe, EndOfInputBeforeAValidAnswerWritesNothing) {
    for (const char* input : {"", "Ja\n", "J,N\n"}) {
        TempDir dir;
        writeFile(dir.path() / "orscore.hi", OldFile);
        const auto result = runIn(dir, input);
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_NE(result.err.find("end of input"), std::string::npos) << result.err;
        EXPECT_EQ(readFile(dir.path() / "orscore.hi"), OldFile) << input;
    }
}

TEST(TopwipePipe, FailedWriteReportsAndKeepsThePreviousFile) {
    TempDir dir;
    writeFile(dir.path() / "orscore.hi", OldFile);
    // A limit of 8 bytes keeps the 17-byte file from being written, so the write must fail.
    const auto result = runIn(dir, "j\n", 8);  // no file can grow to 17 bytes
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("Disk full") || result.err.starts_with("File too large")) << result.err;
    EXPECT_NE(result.err.find("\nHit any key to return to system\n"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir.path() / "orscore.hi"), OldFile);
    // Only orscore.hi may remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1)
        << "a temporary file was left behind";
}

}  // namespace

// The full name of program `name` found in PATH, or "".
std::string inPath(const std::string& name) {
    // An unset PATH gives an empty list. The loop runs while start <= size so that the last
    // folder, with no trailing colon, is still tried.
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        // end > start skips empty entries, such as those from "::".
        if (end > start && fs::is_regular_file(candidate)) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Watched through its system calls: the new file is forced to the disk
// before it replaces the old one, and the folder after the rename, so a
// power cut leaves one of the two whole.
TEST(TopwipePipe, TheNewFileReachesTheDiskBeforeItReplacesTheOld) {
    const std::string strace = inPath("strace");
    // Without strace this test is skipped, not failed.
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    TempDir dir;
    writeFile(dir.path() / "orscore.hi", OldFile);
    testing_support::ProcessOptions options;
    options.directory = dir.path();
    options.input = "J\n";
    const fs::path log = dir.path() / "calls.log";
    // A sanitized build's leak check cannot run under a tracer; the rest of
    // its checks can.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appended to any ASAN_OPTIONS already set, then passed to the traced program with -E.
    const std::string asanOptions = "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    // -f also follows child processes; only the open, sync and rename calls are logged, to the
    // file named by -o.
    const auto result = runProcess(strace, {"-f", "-qq", "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
                                              "-E", asanOptions, "-o", log.string(), Topwipe},
                                   options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(dir.path() / "orscore.hi"), ResetFile);

    // The steps in order, each found after the one before.
    const std::string calls = readFile(log);
    // Open orscore.hi.new for writing, sync, rename it over orscore.hi, open "." as a directory,
    // then sync again.
    const std::vector<std::regex> steps = {
        std::regex(R"re(openat\(AT_FDCWD, "orscore\.hi\.new", O_WRONLY[^)]*\) = (\d+))re"),
        std::regex(R"re(f(data)?sync\(\d+\) += 0)re"),
        std::regex(R"re(rename(at2?)?\([^)]*"orscore\.hi\.new"[^)]*"orscore\.hi"[^)]*\) += 0)re"),
        std::regex(R"re(openat\(AT_FDCWD, "\.", [^)]*O_DIRECTORY[^)]*\) = \d+)re"),
        std::regex(R"re(f(data)?sync\(\d+\) += 0)re"),
    };
    auto from = calls.cbegin();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(from, calls.cend(), match, steps[i])) << "step " << i << " missing:\n" << calls;
        // Each search starts after the previous match, so the steps must appear in this order.
        from = match.suffix().first;
    }
}
