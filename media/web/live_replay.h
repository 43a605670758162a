// Watching a run while it is played: its recording's lines come in batches,
// each with the count of polls the player's game has made by then. The keys
// enter at their polls as in a replay; a poll is made only once the player's
// game has made it, and no sooner than a second after the batch that told
// so came, so that the replay follows the player smoothly about a second
// behind and the player's rests show as the holds they cause. What came
// before the replay began, and whatever it falls far behind on, it catches
// up on as fast as it can.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/input/key_recording.h"

namespace media::web {

class LiveReplay {
public:
    using Clock = std::chrono::steady_clock;

    // How far behind the player the replay follows.
    static constexpr Clock::duration FollowBehind = std::chrono::seconds(1);
    // From how far behind it catches up as fast as it can, and how close it
    // must have come to go on at the player's speed.
    static constexpr Clock::duration CatchUpBehind = std::chrono::seconds(3);
    static constexpr Clock::duration CaughtUpBehind = std::chrono::milliseconds(1500);

    // Prepares the run about to begin from its recording so far (read for
    // this version), with `polls` of the player's polls made: those are
    // caught up on at once.
    LiveReplay(const Recording& recording, std::uint64_t polls);

    // More of the run came at `now`: whole lines of its recording, and the
    // polls the player's game has made. Gives "line N: FAULT" (N counted in
    // the batch) for a line it cannot take; nothing of the batch is taken
    // then.
    std::optional<std::string> add(std::string_view lines, std::uint64_t polls, Clock::time_point now);

    // When the n-th poll may be made; nothing while the player's game has
    // not made it yet. Asked for polls in order.
    std::optional<Clock::time_point> releaseAt(std::uint64_t n);

    // Just before the n-th poll, once released: its keys enter; past the
    // run's end line the program ends ("replay ended").
    void beforePoll(std::uint64_t n);

    // The speed the replay takes at the n-th poll, just released, at `now`:
    // the fastest when far behind, the player's once close again; nothing
    // keeps the speed it has.
    std::optional<double> speedAt(std::uint64_t n, Clock::time_point now) const;

    // Whether every poll the player's game has made has been replayed.
    bool caughtUp() const { return made_ >= polls_; }

private:
    // The player's game had made `polls` polls when a batch came `at`.
    struct Known {
        std::uint64_t polls;
        Clock::time_point at;
    };

    std::vector<KeyEvent> keys_;  // by poll, in the recording's order
    std::size_t nextKey_ = 0;
    std::deque<Known> known_;     // from the poll about to be made on
    std::uint64_t polls_;
    std::optional<std::uint64_t> endPolls_;
    std::uint64_t made_ = 0;
};

}  // namespace media::web
