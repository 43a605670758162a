/*
 * Keeps the recording as whole lines and decides, without touching the network, which request goes
 * next. A Start carries the lines before the end line, Lines batches follow from the board's
 * count, and a Stop goes when asked. Only one request is out at a time: next() sets inFlight_, and
 * answered() clears it and moves the state from Starting to Live and on to Ended or Stopped.
 * Failures set retryAt_, which both next() and wakeAt() respect.
 */
#include "media/live/live_plan.h"

#include <algorithm>

namespace media::live {

namespace {

constexpr auto FirstRetry = std::chrono::seconds(1);
constexpr std::string_view EndLine = "# end ";

bool accepted(const LiveAnswer& answer) { return answer.status >= 200 && answer.status < 300; }
// No answer, or a board that cannot take the request for now.
bool worthRetrying(const LiveAnswer& answer) { return answer.status == 0 || answer.status >= 500; }

// How the run of a batch holding the end line ("# end 663 farewell") ended.
std::string endReason(const std::string& body) {
    // Uses the last end line and takes what follows the word after "# end ": "# end 663
    // farewell\r\n" gives "farewell".
    const std::size_t end = body.rfind(EndLine);
    if (end == std::string::npos) return {};
    std::string reason = body.substr(body.find(' ', end + EndLine.size()) + 1);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return reason;
}

std::string refusal(const LiveRequest& request, const LiveAnswer& answer) {
    // The board's own error text comes first; without it the bare status is used, e.g. "the board
    // answered 403".
    std::string reason = answer.error.empty() ? "the board answered " + std::to_string(answer.status) : answer.error;
    if (request.kind == LiveRequest::Kind::Start) reason = "the board refused the run: " + reason;
    return reason;
}

}  // namespace

// The give-up clock starts at construction, so a board that never answers the Start is also given
// up after GiveUpAfter.
LivePlan::LivePlan(Clock::time_point now) : lastTaken_(now) {}

// Stored lines keep their '\n'. Example: add("a\nb") stores "a\n" and keeps "b"; add("c\n") then
// stores "bc\n".
void LivePlan::add(std::string_view text) {
    partial_ += text;
    std::size_t start = 0;
    for (std::size_t newline; (newline = partial_.find('\n', start)) != std::string::npos; start = newline + 1) {
        lines_.push_back(partial_.substr(start, newline + 1 - start));
    }
    partial_.erase(0, start);
}

void LivePlan::stopWanted() { stopWanted_ = true; }

// A changed poll count is news even with no new lines; it then goes in an empty batch.
bool LivePlan::hasNews() const { return lines_.size() > taken_ || polls_ != pollsSent_; }

// The lines from `first` on; a start holds back the end line, so that the
// run's result comes in the answer to a batch.
LiveRequest LivePlan::batchFrom(std::uint64_t first, LiveRequest::Kind kind) const {
    LiveRequest request;
    request.kind = kind;
    request.from = first;
    request.polls = polls_;
    // Past the last line the loop does nothing, giving an empty keep-alive batch; ends is true
    // only when the last line sent is the end line.
    for (std::size_t i = first; i < lines_.size(); ++i) {
        const bool end = lines_[i].starts_with(EndLine);
        if (end && kind == LiveRequest::Kind::Start) break;
        request.body += lines_[i];
        ++request.lineCount;
        request.ends = end;
    }
    return request;
}

std::optional<LiveRequest> LivePlan::next(Clock::time_point now) {
    if (done() || inFlight_ || now < retryAt_) return std::nullopt;
    std::optional<LiveRequest> request;
    if (state_ == State::Starting) {
        // A stop before any Start has gone ends the plan with no request, since there is no run on
        // the board to end.
        if (stopWanted_) {
            stop("stopped by the player");
        } else if (!lines_.empty()) {
            request = batchFrom(0, LiveRequest::Kind::Start);
        }
    } else if (stopWanted_) {
        request.emplace().kind = LiveRequest::Kind::Stop;
    } else if (now >= wakeAt()) {
        request = batchFrom(taken_, LiveRequest::Kind::Lines);
    }
    if (request) {
        inFlight_ = true;
        lastSent_ = now;
    }
    return request;
}

Clock::time_point LivePlan::wakeAt() const {
    // Example: a send at 10.00 s with news is due at 10.25 s, but a retry set for 12 s makes it 12
    // s.
    if (done() || inFlight_) return Clock::time_point::max();
    if (state_ == State::Starting) return lines_.empty() && !stopWanted_ ? Clock::time_point::max() : retryAt_;
    if (stopWanted_) return retryAt_;
    const Clock::time_point due = lastSent_ + (hasNews() ? Clock::duration(BatchInterval) : KeepAliveInterval);
    return std::max(due, retryAt_);
}

void LivePlan::answered(const LiveRequest& request, const LiveAnswer& answer, Clock::time_point now) {
    inFlight_ = false;
    // A Stop ends the plan whatever the board answered.
    if (request.kind == LiveRequest::Kind::Stop) return stop("stopped by the player");
    if (worthRetrying(answer)) return retryLater(answer, now);
    // Comparing the board's ended reason with the resent body's end line tells this conflict apart
    // from any other 409.
    if (request.ends && answer.status == 409 && !answer.ended.empty() && answer.ended == endReason(request.body)) {
        // The board took the end line, but its answer was lost.
        state_ = State::Ended;
        endedUntold_ = true;
        return;
    }
    if (!accepted(answer)) return stop(refusal(request, answer));

    lastTaken_ = now;
    retryDelay_ = {};
    retryAt_ = {};
    if (request.kind == LiveRequest::Kind::Start) state_ = State::Live;
    const std::uint64_t held = answer.lines.value_or(request.from + request.lineCount);
    taken_ = std::min<std::uint64_t>(held, lines_.size());
    pollsSent_ = request.polls;
    // Ended only once the board holds every line.
    if (request.ends && taken_ == lines_.size()) state_ = State::Ended;
}

void LivePlan::retryLater(const LiveAnswer& answer, Clock::time_point now) {
    // Measured from the last accepted request, or from construction, not from the first failure.
    if (now - lastTaken_ >= GiveUpAfter) {
        return stop(answer.status == 0 ? "no answer from the board for a minute"
                                       : "the board could not take the run for a minute");
    }
    // A Retry-After value replaces the backoff and leaves retryDelay_ unchanged.
    if (answer.retryAfter) {
        retryAt_ = now + *answer.retryAfter;
        return;
    }
    // The delays run 1, 2, 4 and 8 s, then 10 s for each later failure, until a success resets
    // them.
    retryDelay_ = retryDelay_ == Clock::duration{} ? Clock::duration(FirstRetry)
                                                   : std::min<Clock::duration>(retryDelay_ * 2, LongestRetry);
    retryAt_ = now + retryDelay_;
}

void LivePlan::stop(std::string reason) {
    state_ = State::Stopped;
    stopReason_ = std::move(reason);
}

}  // namespace media::live
