/*
 * Replays a run whose recording arrives in batches. add appends keys and queues a record of how
 * many polls the player had made and when. releaseAt prunes that queue and releases poll n one
 * FollowBehind after the first record covering it. speedAt reads the same front record, so it
 * expects releaseAt to have pruned the queue for n first.
 */
#include "media/web/live_replay.h"

#include <algorithm>
#include <limits>

#include "media/input/input.h"
#include "media/input/key_script.h"
#include "media/input/replay.h"
#include "media/media.h"

namespace media::web {

namespace {

// The poll-timed keys of a batch of lines, and where the run ended when its
// end line is among them; throws KeyScriptError.
struct Batch {
    std::vector<KeyEvent> keys;
    std::optional<std::uint64_t> endPolls;
};

Batch readBatch(std::string_view lines) {
    Batch batch{parseKeyScript(lines), std::nullopt};
    for (const KeyEvent& event : batch.keys) {
        if (event.trigger != KeyEvent::Trigger::Poll) {
            throw KeyScriptError("line " + std::to_string(event.line) + ": a replay plays \"poll N KEY\" lines only");
        }
    }
    // Reads every line for an end line, and a later one overrides an earlier one; a last line
    // without a newline is still read, because npos is clamped to the size.
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t newline = std::min(lines.find('\n', at), lines.size());
        if (const auto end = readEndLine(lines.substr(at, newline - at))) batch.endPolls = end->polls;
        at = newline + 1;
    }
    return batch;
}

}  // namespace

LiveReplay::LiveReplay(const Recording& recording, std::uint64_t polls) : keys_(recording.events), polls_(polls) {
    endPolls_ = recording.endPolls;
    // Known long ago: caught up on at once.
    known_.push_back({polls, Clock::time_point::min()});
    startFromRecordedFiles(recording, true);
    ignorePlayerKeys(true);
}

std::optional<std::string> LiveReplay::add(std::string_view lines, std::uint64_t polls, Clock::time_point now) {
    Batch batch;
    try {
        batch = readBatch(lines);
    } catch (const KeyScriptError& error) {
        return error.what();
    }
    // Keys are appended only after the whole batch has parsed, so a faulty batch leaves the replay
    // unchanged.
    keys_.insert(keys_.end(), batch.keys.begin(), batch.keys.end());
    if (batch.endPolls) endPolls_ = batch.endPolls;
    // A count no larger than the last one adds no record, which keeps the queue ascending.
    if (polls > polls_) {
        polls_ = polls;
        known_.push_back({polls, now});
    }
    return std::nullopt;
}

std::optional<LiveReplay::Clock::time_point> LiveReplay::releaseAt(std::uint64_t n) {
    // Past the end line at once: the program ends there.
    if (endPolls_ && n > *endPolls_) return Clock::time_point::min();
    if (n > polls_) return std::nullopt;
    while (known_.front().polls < n) known_.pop_front();
    // The front is now the first record with at least n polls. For records 100@t0 and 250@t1 and n
    // = 180, the poll is released at t1 plus one second.
    const Clock::time_point at = known_.front().at;
    return at == Clock::time_point::min() ? at : at + FollowBehind;
}

void LiveReplay::beforePoll(std::uint64_t n) {
    made_ = n;
    if (endPolls_ && n > *endPolls_) endProgram(0, std::string(ReplayEndedReason));
    // Steps past keys for earlier polls and pushes only those at exactly n.
    for (; nextKey_ < keys_.size() && keys_[nextKey_].poll <= n; ++nextKey_) {
        if (keys_[nextKey_].poll == n) pushScriptedKey(keys_[nextKey_].key);
    }
}

std::optional<double> LiveReplay::speedAt(std::uint64_t n, Clock::time_point now) const {
    if (known_.empty() || known_.front().polls < n) return std::nullopt;
    const Clock::time_point at = known_.front().at;
    // The time min marks the backlog from construction and gives full speed. A lag within 1.5 s
    // gives 1.0, and anything between leaves the speed as it is.
    if (at == Clock::time_point::min() || now - at > CatchUpBehind) return std::numeric_limits<double>::infinity();
    if (now - at <= CaughtUpBehind) return 1.0;
    return std::nullopt;
}

}  // namespace media::web
