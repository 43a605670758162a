/*
 * Sends a computed run's recording to a live target, either all at once or paced as if it were
 * being played. timeOfPlay splits the recording into lines and gives each one the time its poll
 * was reached, shifted by the rests before it, along with the poll count to report. sendInRealTime
 * sleeps until each line is due and meanwhile updates the poll counter that the sender reads
 * through its callback. streamLive then waits for the sender and returns 0 only if the sender
 * reported the run as ended.
 */
#include "tools/orsim/live_stream.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "media/input/key_recording.h"

namespace orsim {

namespace {

using Clock = std::chrono::steady_clock;

// How often the polls are told while the game goes on without lines.
constexpr auto PollsTold = std::chrono::milliseconds(100);
// The end line waits for the board to replay the run; the sender gives up
// on a board that does not answer for a minute by itself.
constexpr auto LongestEnding = std::chrono::minutes(5);

// The poll a line of a recording (without its newline) names ("poll 41
// right", "# rest 41 2.350", "# end 663 farewell"), or nothing for a header
// line.
std::optional<std::uint64_t> pollOf(std::string_view line) {
    if (const auto rest = media::readRestLine(line)) return rest->poll;
    if (const auto end = media::readEndLine(line)) return end->polls;
    constexpr std::string_view KeyLine = "poll ";
    if (!line.starts_with(KeyLine)) return std::nullopt;
    line.remove_prefix(KeyLine.size());
    std::uint64_t poll = 0;
    // from_chars stops at the first non-digit, so "poll 41 right" gives 41; a line without a
    // leading number is treated like a header.
    if (std::from_chars(line.data(), line.data() + line.size(), poll).ec != std::errc{}) return std::nullopt;
    return poll;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // Each piece keeps its newline; when the last line has none, find returns npos and that
        // piece runs to the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size() - 1);
        lines.push_back(text.substr(0, end + 1));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The polls reached by `seconds`, given when each was reached.
std::uint64_t pollsBy(const std::vector<double>& reached, double seconds) {
    // reached must be ascending. upper_bound counts the times at or before seconds: times {0.5,
    // 1.0, 1.5} at 1.2 seconds give 2 polls.
    return static_cast<std::uint64_t>(std::upper_bound(reached.begin(), reached.end(), seconds) - reached.begin());
}

// Prints what the sender tells, and keeps whether the run ended well.
class NewsPrinter {
public:
    void operator()(const media::live::LiveNews& news) {
        // The mutex lets news arrive on a different thread from the one calling ended().
        std::lock_guard lock(mutex_);
        switch (news.kind) {
        case media::live::LiveNews::Kind::Started:
            std::cout << "live run " << news.id << ": watch at " << news.watchAddress << std::endl;
            break;
        case media::live::LiveNews::Kind::Ended:
            ended_ = true;
            std::cout << "live run ended: " << news.text << std::endl;
            break;
        case media::live::LiveNews::Kind::Stopped:
            std::cerr << "orsim: the live stream stopped: " << news.text << std::endl;
            break;
        }
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    mutable std::mutex mutex_;
    bool ended_ = false;
};

void sendInRealTime(media::live::LiveSender& sender, std::atomic<std::uint64_t>& polls,
                    const std::vector<TimedLine>& lines, const std::vector<double>& reached) {
    const Clock::time_point start = Clock::now();
    auto seconds = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (const TimedLine& line : lines) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(line.at));
        // While a line waits, the counter follows the polls reached so far and is refreshed at
        // least every 100 ms, so the reported count moves during long stretches without lines.
        while (Clock::now() < due) {
            polls = pollsBy(reached, seconds());
            std::this_thread::sleep_until(std::min(due, Clock::now() + PollsTold));
        }
        // The count is set to the line's own poll before the line is handed over.
        polls = line.polls;
        sender.add(line.text);
    }
}

}  // namespace

PlayTimes timeOfPlay(const ComputedRun& run) {
    // reached starts as the computed poll times, and each rest then pushes it later.
    PlayTimes play{{}, run.pollTimes};
    std::vector<double>& reached = play.reached;
    double rested = 0;
    for (const std::string_view text : linesOf(run.recording)) {
        const std::string_view line = text.substr(0, text.find('\n'));
        const std::optional<std::uint64_t> poll = pollOf(line);
        // A rest at poll p delays poll p and every later one: resting 2.350 s at poll 41 adds
        // 2.350 to reached[40] onward. The running total is kept for the end line.
        if (const auto rest = media::readRestLine(line); rest && rest->poll <= reached.size()) {
            rested += rest->seconds;
            for (std::size_t n = rest->poll - 1; n < reached.size(); ++n) reached[n] += rest->seconds;
        }
        double at = 0;
        std::uint64_t polls = 0;
        // The end line comes after all polls, at the run's end time plus every rest. Header lines
        // and polls outside the run keep time 0 and count 0, so they go out at once.
        if (poll && media::readEndLine(line)) {
            at = run.endTime + rested;
            polls = *poll;
        } else if (poll && *poll >= 1 && *poll <= reached.size()) {
            at = reached[*poll - 1];
            polls = *poll;
        }
        // text keeps its newline, so the sender receives each line whole.
        play.lines.push_back({at, polls, std::string(text)});
    }
    return play;
}

int streamLive(const media::live::LiveTarget& target, bool realTime, const ComputedRun& run) {
    NewsPrinter printer;
    std::atomic<std::uint64_t> polls{0};
    // The counter is atomic so that the sender's callback can read it while this thread updates
    // it.
    media::live::LiveSender sender(target, [&polls] { return polls.load(); },
                                   [&printer](const media::live::LiveNews& news) { printer(news); });
    if (realTime) {
        const PlayTimes play = timeOfPlay(run);
        sendInRealTime(sender, polls, play.lines, play.reached);
    } else {
        // Without pacing, the full poll count is reported and the whole recording is handed over
        // in one add.
        polls = run.pollTimes.size();
        sender.add(run.recording);
    }
    // Waits at most five minutes for the board to replay the run; the exit status depends only on
    // whether an Ended news came.
    sender.waitUntilDone(LongestEnding);
    return printer.ended() ? 0 : 1;
}

}  // namespace orsim
