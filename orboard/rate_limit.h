// At most so many submissions a minute from one address. The count lives in
// this server's memory only: it guards the server, it is not the board's
// data.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orboard {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // 0: no limit.
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}

    // Counts a submission from `address` at `now` when the limit allows it
    // and gives 0; otherwise gives the seconds until it would.
    int admit(const std::string& address, Clock::time_point now = Clock::now());

private:
    const int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
    Clock::time_point lastSweep_{};
};

}  // namespace orboard
