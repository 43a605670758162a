// The one fatal stop of the program.
#include <cstdio>
#include <mutex>
#include <string>

#include "media/media.h"
#include "media/platform.h"
#include "media/screen/screen_state.h"
#include "media/text/text.h"

namespace media {

namespace {

constexpr std::string_view ClosingLine = "Hit any key to return to system";

// Prints on whichever screen is shown, without pacing; a line of its own
// starts on a new line and ends with one.
void show(std::string_view text, bool ownLine) {
    auto& screen = screenState();
    std::lock_guard lock(screen.mutex);
    if (ownLine && screen.column != 1) writeText(screen, "", true);
    // A report in colour 0 would be black on black.
    if (screen.colour == 0) screen.colour = screen.mode == DisplayMode::Graphics ? 15 : 7;
    writeText(screen, text, ownLine);  // the closing line keeps the cursor
    ++screen.changes;
}

// Set while a report is under way: a failure while reporting must not report
// again. Cleared when the stop unwinds, for the next run in this process.
bool stopping = false;
struct Reporting {
    Reporting() { stopping = true; }
    ~Reporting() { stopping = false; }
    Reporting(const Reporting&) = delete;
    Reporting& operator=(const Reporting&) = delete;
};

}  // namespace

void fatalError(std::string_view message, std::string_view location) {
    const std::string reason = "fatal: " + std::string(message);
    if (stopping) endProgram(1, reason);
    const Reporting reporting;

    const std::string report = std::string(message) + " in " + std::string(location);
    show(report, true);
    std::fprintf(stderr, "%s\n", report.c_str());
    playTone(0, 0);  // stops all sound at once
    show(ClosingLine, false);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(ClosingLine.size()), ClosingLine.data());
    std::fflush(stderr);
    platform().fatalShown(message);
    endProgram(1, reason);
}

}  // namespace media
