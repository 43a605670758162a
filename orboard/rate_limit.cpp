/*
 * Keeps each address's submission times of the last minute under one mutex. Every call prunes that
 * address's old times, and idle addresses are dropped at most once a minute. When the minute is
 * full, the call is refused and names the wait.
 */
#include "orboard/rate_limit.h"

#include <cmath>

namespace orboard {

namespace {

constexpr auto Window = std::chrono::minutes(1);

}  // namespace

int RateLimit::admit(const std::string& address, Clock::time_point now) {
    if (perMinute_ <= 0) return 0;
    const std::lock_guard lock(mutex_);
    // Addresses quiet for a minute are forgotten, once a minute.
    if (now - lastSweep_ >= Window) {
        std::erase_if(recent_, [now](const auto& item) { return item.second.empty() || now - item.second.back() >= Window; });
        lastSweep_ = now;
    }
    std::deque<Clock::time_point>& times = recent_[address];
    while (!times.empty() && now - times.front() >= Window) times.pop_front();
    if (static_cast<int>(times.size()) >= perMinute_) {
        const auto wait = std::chrono::duration<double>(times.front() + Window - now).count();
        // Rounded up and never below 1, so a refusal never reads as 0. If the oldest time was 59.2
        // s ago, the wait is 0.8 s, given as 1.
        return std::max(1, static_cast<int>(std::ceil(wait)));
    }
    times.push_back(now);
    return 0;
}

}  // namespace orboard
