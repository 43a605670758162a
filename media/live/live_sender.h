// Sends a run to the board live as its recording grows, on a thread of its
// own so that the network never holds up the game: the recording's text is
// handed in (quick, under a lock), the count of polls read when due, the sender
// starts the live run, posts what is new at most every quarter second,
// keeps the run alive while nothing comes, tries again through short
// losses, and tells its owner what happened (started, stopped and why,
// ended with the run's place on the board), each once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace media::live {

struct LiveTarget {
    std::string board;  // the board's address, such as http://board.example/
    std::string name;   // the player's name on the board
    bool submit = true;  // false: the run stays off the board
};

struct LiveNews {
    enum class Kind { Started, Stopped, Ended };
    Kind kind = Kind::Started;
    // Started: the run's id, the board's host and where to watch it.
    std::uint64_t id = 0;
    std::string host;
    std::string watchAddress;
    // Stopped: why; Ended: the run's place on the board or why it has none.
    std::string text;
};

// Why this build cannot go live, or empty when it can.
std::string_view liveUnavailable();
// What is wrong with a board's address, or empty.
std::string boardAddressFault(const std::string& url);
// What is wrong with a player's name as the board sees names, or empty.
std::string nameFault(const std::string& name);

class LiveSender {
public:
    // Called on the sender's thread; keep it short.
    using Listener = std::function<void(const LiveNews&)>;
    // The polls the game has made since the recording started; called on
    // the sender's thread.
    using PollsSource = std::function<std::uint64_t()>;

    // Starts sending once the recording's first lines come.
    LiveSender(LiveTarget target, PollsSource polls, Listener listener);
    // Waits a moment (up to FinalWait, unless waitUntilDone() was called)
    // for the last lines to go, then gives up on the rest.
    ~LiveSender();
    LiveSender(const LiveSender&) = delete;
    LiveSender& operator=(const LiveSender&) = delete;

    static constexpr auto FinalWait = std::chrono::seconds(2);

    // More of the recording, from its header to its end line.
    void add(std::string_view text);
    // The player stops going live.
    void stop();
    // Waits until the run has ended or stopped, up to `limit`; true when it has.
    bool waitUntilDone(std::chrono::milliseconds limit);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace media::live
