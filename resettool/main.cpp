// topwipe: asks on the terminal whether the stored high score is to be reset
// and, on "J", writes orscore.hi afresh with a high score of 0.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "media/files/fresh_high_score.h"
#include "media/headless/terminal.h"
#include "media/media.h"
#include "media/platform.h"
#include "resettool/answer.h"
#include "resettool/screen.h"

namespace {

constexpr std::string_view Title = "   Orbit Ranger";
// readLine prints "? " after this prompt.
constexpr std::string_view Question = "Derzeitigen HISCORE-Stand wirklich zur\x81""cksetzen<J/N>";
constexpr int TitleColour = 12;     // light red
constexpr int QuestionColour = 11;  // light cyan

// Prints the prompt and "? " and reads lines until one holds a single item.
std::string readLine(std::string_view prompt) {
    for (;;) {
        topwipe::screen::print(prompt, false);
        topwipe::screen::print("? ", false);
        const std::optional<std::string> line = media::terminal::readLine();
        // No line means the input has ended, and the program ends with status 1 without touching
        // the stored score.
        if (!line) {
            media::terminal::write({}, true);
            std::fputs("topwipe: end of input, the high score is left as it was\n", stderr);
            media::endProgram(1, "end of input");
        }
        topwipe::screen::echoed(*line);
        // A line holding a single item gives its answer; any other line gets "Redo from start" and
        // the prompt again.
        if (const std::optional<std::string> item = topwipe::firstItem(*line)) return *item;
        topwipe::screen::print("Redo from start", true);
    }
}

void resetHighScore() {
    topwipe::screen::clear();
    topwipe::screen::setColour(TitleColour);
    topwipe::screen::print(Title, true);
    topwipe::screen::setColour(QuestionColour);
    for (;;) {
        // The cursor goes back to the same place before each question, so a repeated prompt is
        // drawn where the first one was.
        topwipe::screen::locate(5, 1);
        const std::string answer = readLine(Question);
        // Only J or j, after firstItem has trimmed trailing spaces, writes the fresh file. "ja",
        // or any other item, asks again.
        if (answer == "J" || answer == "j") {
            media::saveMemoryImage(media::FreshHighScoreFileName, media::FreshHighScorePayload,
                                   media::FreshHighScoreOffsetWord);
            break;
        }
        // N or n leaves the file as it was; in both cases the colours are then reset and the
        // screen cleared.
        if (answer == "N" || answer == "n") break;
    }
    media::terminal::resetColours();
    topwipe::screen::clear();
}

constexpr std::string_view Usage =
    "Usage: topwipe [OPTION]...\n"
    "Reset the Orbit Ranger high score kept in orscore.hi in the current folder,\n"
    "after asking on the terminal.\n"
    "\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n";

// The options, when there are any: the exit status after them, or nothing
// to go on and ask.
std::optional<int> answerOptions(int argc, char** argv) {
    // Without arguments, the program goes on to ask.
    if (argc < 2) return std::nullopt;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            help = true;
        } else if (arg != "--version") {
            std::fprintf(stderr, "topwipe: unknown option '%s'\n%.*s", argv[i], static_cast<int>(Usage.size()),
                         Usage.data());
            return 2;
        }
    }
    // When both options are given, --help wins over --version, and either way the status is 0.
    if (help) {
        std::fwrite(Usage.data(), 1, Usage.size(), stdout);
    } else {
        std::puts("topwipe " ORANGER_VERSION);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Options are answered before any terminal setup or signal handling.
    if (const std::optional<int> status = answerOptions(argc, argv)) return *status;
    media::terminal::restoreOnSignals();
    media::terminal::TerminalPlatform platform;
    // resetHighScore runs under the terminal platform, and the status of the end it reaches
    // becomes the exit status.
    const media::ProgramEnd end = media::runProgram(platform, &resetHighScore);
    media::terminal::resetColours();
    return end.status;
}
