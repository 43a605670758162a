/*
 * Turns the virtual time done into one text line and redraws it in place on a terminal:
 * progressLine builds the line from the share of the known end reached, ProgressBar::update
 * redraws it no more than every 100 ms, and finish wipes it.
 */
#include "tools/orsim/progress_bar.h"

#include <algorithm>
#include <cmath>

namespace orsim {

namespace {

constexpr int BarWidth = 24;

std::string minutesAndSeconds(double seconds) {
    // Negative times show as 0:00, and whole seconds split into minutes and two-digit seconds, so
    // 124 s gives 2:04.
    const auto whole = static_cast<long long>(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

// The stop time wins over the recording's polls. For example, 62 s of 186 s gives 8 of 24 cells, "
// 33 %" and 2:04 left.
std::string progressLine(double seconds, std::uint64_t polls, const RunEnd& end) {
    std::optional<double> share;
    if (end.seconds && *end.seconds > 0) {
        share = seconds / *end.seconds;
    } else if (end.polls && *end.polls > 0) {
        share = static_cast<double>(polls) / static_cast<double>(*end.polls);
    }
    if (!share) return minutesAndSeconds(seconds) + " done";
    const double done = std::clamp(*share, 0.0, 1.0);
    const int filled = static_cast<int>(std::lround(done * BarWidth));
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(BarWidth - filled), '-') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d %%", static_cast<int>(done * 100));
    line += percent;
    line += "  " + minutesAndSeconds(seconds) + " done";
    if (done > 0) line += ", " + minutesAndSeconds(seconds * (1 - done) / done) + " left";
    return line;
}

void ProgressBar::update(double seconds, std::uint64_t polls) {
    const auto now = std::chrono::steady_clock::now();
    if (now - shown_ < std::chrono::milliseconds(100)) return;
    shown_ = now;
    // Back to the start of the line, the new text, and the rest cleared.
    std::fprintf(out_, "\r%s\x1B[K", progressLine(seconds, polls, end_).c_str());
    std::fflush(out_);
}

void ProgressBar::finish() {
    std::fputs("\r\x1B[K", out_);
    std::fflush(out_);
}

}  // namespace orsim
