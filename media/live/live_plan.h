// What a live run sends to the board and when, without the network: the
// recording's lines as they grow, batched at most every quarter second, a
// keep-alive while nothing else goes, a batch sent again from the board's
// count after a lost answer, and when to give up. The sender asks next()
// for a request, performs it and hands the answer to answered().
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media::live {

using Clock = std::chrono::steady_clock;

// Lines go at most this often.
inline constexpr auto BatchInterval = std::chrono::milliseconds(250);
// An empty batch goes after this long without any.
inline constexpr auto KeepAliveInterval = std::chrono::seconds(10);
// A failed request is tried again after 1 s, then twice as long, up to this.
inline constexpr auto LongestRetry = std::chrono::seconds(10);
// Without a taken request for this long the run is given up.
inline constexpr auto GiveUpAfter = std::chrono::seconds(60);

struct LiveRequest {
    enum class Kind { Start, Lines, Stop };
    Kind kind = Kind::Lines;
    std::uint64_t from = 0;   // the number of the body's first line
    std::uint64_t polls = 0;  // the polls the player's game has made
    std::string body;         // whole lines
    std::size_t lineCount = 0;
    bool ends = false;  // the body holds the recording's end line
    bool operator==(const LiveRequest&) const = default;
};

// How the board answered a request: status 0 when no answer came.
struct LiveAnswer {
    int status = 0;
    std::optional<std::chrono::seconds> retryAfter;
    std::optional<std::uint64_t> lines;  // the run's count of lines, from the answer
    std::string error;                   // the answer's reason for a refusal
    std::string ended;                   // how the run ended, when the answer says it has
};

class LivePlan {
public:
    enum class State { Starting, Live, Ended, Stopped };

    explicit LivePlan(Clock::time_point now);

    // More of the recording: whole lines are taken, a partial line waits
    // for its end.
    void add(std::string_view text);
    void setPolls(std::uint64_t polls) { polls_ = polls; }
    // The player stops going live: the run is ended on the board.
    void stopWanted();

    // The request to perform now, or nothing (see wakeAt()). One at a time:
    // nothing more until answered() has the answer.
    std::optional<LiveRequest> next(Clock::time_point now);
    // When next() may have something to send without new lines or polls.
    Clock::time_point wakeAt() const;
    void answered(const LiveRequest& request, const LiveAnswer& answer, Clock::time_point now);

    State state() const { return state_; }
    // Ended by a batch sent again after the answer to the end line was
    // lost: the board's answer tells nothing of the run's place.
    bool endedUntold() const { return endedUntold_; }
    bool done() const { return state_ == State::Ended || state_ == State::Stopped; }
    // Why the run stopped (Stopped), in words.
    const std::string& stopReason() const { return stopReason_; }
    // The lines the board holds.
    std::uint64_t taken() const { return taken_; }

private:
    LiveRequest batchFrom(std::uint64_t first, LiveRequest::Kind kind) const;
    bool hasNews() const;
    void retryLater(const LiveAnswer& answer, Clock::time_point now);
    void stop(std::string reason);

    State state_ = State::Starting;
    std::vector<std::string> lines_;
    std::string partial_;
    std::uint64_t polls_ = 0;
    std::uint64_t taken_ = 0;        // lines the board holds
    std::uint64_t pollsSent_ = 0;    // the polls of the last batch taken
    bool inFlight_ = false;
    bool stopWanted_ = false;
    bool endedUntold_ = false;
    Clock::time_point lastSent_{};
    Clock::time_point lastTaken_;
    Clock::time_point retryAt_{};
    Clock::duration retryDelay_{};
    std::string stopReason_;
};

}  // namespace media::live
