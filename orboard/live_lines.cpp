/*
 * Decides what a batch adds to a live run by parsing the run's held text plus the batch as one
 * recording. checkBatch skips lines already held and cuts at the end line. It then keeps only
 * whole lines, the longest prefix that parses and what fits the size limit, noting the fault that
 * stopped it. startFault runs the same check on a first batch, and lineStart maps a line count to
 * a byte offset.
 */
#include "orboard/live_lines.h"

#include <vector>

#include "media/input/key_recording.h"
#include "media/input/key_script.h"

namespace orboard {

namespace {

// The lines of `text`, each with its newline; a last line without one is
// its own entry.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Keeping each newline lets a missing one mark an unfinished last line, and lets joined()
        // rebuild text by plain concatenation.
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// Why the recording `text` cannot be read, or nothing.
std::optional<std::string> readFault(const std::string& text) {
    try {
        media::parseRecording(text);
        return std::nullopt;
    } catch (const media::KeyScriptError& error) {
        return error.what();
    }
}

std::string joined(std::string_view held, const std::vector<std::string_view>& lines, std::size_t count) {
    std::string text(held);
    for (std::size_t i = 0; i < count; ++i) text += lines[i];
    return text;
}

}  // namespace

std::size_t lineStart(std::string_view text, std::uint64_t line) {
    std::size_t at = 0;
    // A count past the last line gives text.size(); a final line without a newline still counts as
    // one.
    for (; line > 0 && at < text.size(); --line) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return at;
}

BatchCheck checkBatch(std::string_view held, std::uint64_t heldLines, std::uint64_t from, std::string_view body,
                      double seconds, std::string_view version) {
    BatchCheck check;
    std::vector<std::string_view> lines = splitLines(body);
    // This cannot wrap, since the caller refuses from past heldLines. With heldLines 10 and from
    // 7, known is 3, so the batch's first three lines, already held, are skipped.
    const std::uint64_t known = heldLines - from;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(known, lines.size())));
    // A batch that is wholly resent yields no text, no fault and no end.
    if (lines.empty()) return check;
    if (seconds > LongestLiveSeconds) {
        check.fault = check.endReason = "the run lasted longer than two hours";
        return check;
    }
    // Nothing after the recording's end line belongs to it.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("# end ")) {
            lines.resize(i + 1);
            break;
        }
    }
    std::size_t good = lines.size();
    if (!lines.back().ends_with('\n')) {
        check.fault = "line " + std::to_string(heldLines + lines.size()) + " is not whole";
        --good;
    }
    // A line that cannot be read ends the run after the lines before it:
    // the longest readable prefix is found by halves.
    if (const auto fault = readFault(joined(held, lines, good))) {
        check.fault = *fault;
        std::size_t low = 0;
        // Example: good 5 fails; middle 2 parses, so low is 2; middle 3 fails, so high is 3; two
        // lines are kept.
        std::size_t high = good;  // readable with `low` lines, not with `high`
        while (high - low > 1) {
            const std::size_t middle = (low + high) / 2;
            (readFault(joined(held, lines, middle)) ? high : low) = middle;
        }
        good = low;
    }
    std::string text = joined(held, lines, good);
    const media::Recording recording = media::parseRecording(text);
    if (const auto mismatch = media::versionMismatch(recording, version)) {
        check.fault = check.endReason = *mismatch;
        return check;
    }
    // The fault set here becomes the end reason, even when the dropped lines held the end line.
    while (text.size() > LargestLiveRun) {
        check.fault = "the run is larger than 256 KiB";
        text.resize(text.size() - lines[--good].size());
    }
    for (std::size_t i = 0; i < good; ++i) check.text += lines[i];
    check.count = good;
    if (check.fault) {
        check.endReason = check.fault;
    } else if (recording.endPolls) {
        check.endReason = recording.endReason.empty() ? "ended" : recording.endReason;
    }
    return check;
}

std::optional<std::string> startFault(std::string_view body, std::string_view version) {
    if (!body.starts_with(media::RecordingMark)) return "a live run starts with a recording's header";
    // Checked as a first batch, with nothing held and no time elapsed, so any fault, even an
    // unfinished last line, refuses the start.
    const BatchCheck check = checkBatch("", 0, 0, body, 0, version);
    if (check.fault) return check.fault;
    return std::nullopt;
}

}  // namespace orboard
