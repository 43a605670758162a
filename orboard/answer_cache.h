// Answers to board reads kept for a moment: the board is read far more often
// than it changes, and an answer built once serves every read until then.
// The server forgets them all at once when it stores an entry itself; what
// changed the database elsewhere (another server on the same PostgreSQL,
// `orboard remove`) shows once an answer is older than its longest age.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace orboard {

class AnswerCache {
public:
    using Clock = std::chrono::steady_clock;
    using Answer = std::shared_ptr<const std::string>;

    explicit AnswerCache(Clock::duration longestAge) : longestAge_(longestAge) {}

    // The kept answer for `key`, or the one `make` builds, kept from then on.
    // Reads that come while it is built wait for it rather than build it
    // too. What `make` throws reaches every read that waited for it.
    Answer get(const std::string& key, const std::function<std::string()>& make);

    // Every kept answer is built anew at its next read.
    void forget();

private:
    struct Kept {
        std::shared_future<Answer> answer;
        // When its build began; none while it is being built.
        std::optional<Clock::time_point> built;
        std::uint64_t generation = 0;
    };

    const Clock::duration longestAge_;
    std::mutex mutex_;
    std::unordered_map<std::string, Kept> kept_;
    // Counts forget(): an answer begun before it is not kept.
    std::uint64_t generation_ = 0;
};

}  // namespace orboard
