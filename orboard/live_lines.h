// What a batch of a live run's lines does to the run: which of them it
// keeps, and whether they end it. A batch is checked against the lines the
// run holds as the recording they make together, so that a live run holds
// only what a recording may hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orboard {

// The most a live run holds, as a submitted recording.
inline constexpr std::size_t LargestLiveRun = 256 * 1024;
// How long a live run may last, in real seconds.
inline constexpr double LongestLiveSeconds = 2 * 60 * 60;

struct BatchCheck {
    // Whole lines to append, after those the run holds.
    std::string text;
    std::uint64_t count = 0;
    // The run ends with them: the recording's end line came, or `fault`.
    std::optional<std::string> endReason;
    // Why the batch was refused from its kept lines on; they are kept.
    std::optional<std::string> fault;
};

// Where line `line` (0 is the first) of `text` starts: its size when the
// text has fewer lines.
std::size_t lineStart(std::string_view text, std::uint64_t line);

// Checks `body`, the lines from line `from` on, for a run that holds
// `held` (its first `heldLines` lines) and has lasted `seconds`. Lines the
// run holds already (from < heldLines: a batch sent again) are skipped;
// the caller refuses `from` past `heldLines`.
BatchCheck checkBatch(std::string_view held, std::uint64_t heldLines, std::uint64_t from, std::string_view body,
                      double seconds, std::string_view version);

// Why `body` cannot start a live run, or nothing when it can: it must be
// the start of a recording of `version`.
std::optional<std::string> startFault(std::string_view body, std::string_view version);

}  // namespace orboard
