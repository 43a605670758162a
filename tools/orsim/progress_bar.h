// A progress bar on a terminal for a long run such as a video: the virtual
// time done and an estimate of the time left, from the share of the run's
// known end (its stop time, or the polls of a recording) reached so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace orsim {

// Where the run will end, as far as is known before it ends.
struct RunEnd {
    std::optional<double> seconds;
    std::optional<std::uint64_t> polls;
};

// One line: "[########----------------]  33 %   1:02 done, 2:04 left".
std::string progressLine(double seconds, std::uint64_t polls, const RunEnd& end);

class ProgressBar {
public:
    ProgressBar(std::FILE* out, RunEnd end) : out_(out), end_(end) {}

    // Redraws the line, at most ten times a second of real time.
    void update(double seconds, std::uint64_t polls);
    // Clears the line.
    void finish();

private:
    std::FILE* out_;
    RunEnd end_;
    std::chrono::steady_clock::time_point shown_{};
};

}  // namespace orsim
