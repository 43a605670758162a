// The spectators this server streams live runs to. Each watched run's lines
// are held in memory once, read from the store as they come (appended here,
// or told by the store's news from another server), and the same event is
// sent to every spectator of the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orboard/http_server.h"
#include "orboard/store.h"

namespace orboard {

class LiveHub {
public:
    explicit LiveHub(Store& store) : store_(store) {}

    // Starts streaming run `id` from line `from` to a spectator: the lines
    // it lacks at once, then each batch as it comes, then the run's end.
    HttpResponse watch(std::int64_t id, std::uint64_t from, const std::shared_ptr<HttpStream>& stream);

    // Reads run `id` again and sends its spectators what is new.
    void refresh(std::int64_t id);
    void refreshAll();

    // Sends the news that waited for its turn.
    void flush();

    // A comment to every spectator, which keeps quiet streams open through
    // proxies; spectators that have gone are let go.
    void ping();

    // The spectators of each run watched here.
    std::vector<std::pair<std::int64_t, int>> counts();

private:
    using Clock = std::chrono::steady_clock;

    struct Watched {
        std::mutex mutex;
        std::string text;  // the run's lines so far
        std::uint64_t lines = 0;
        std::uint64_t polls = 0;
        // What the spectators have had, and when.
        std::uint64_t sentLines = 0;
        std::uint64_t sentPolls = 0;
        Clock::time_point sent;
        std::string end;  // the end's event, once the run has ended
        bool ended = false;  // and its spectators have been told
        std::vector<std::shared_ptr<HttpStream>> spectators;
        int joining = 0;  // under the hub's lock
    };

    std::shared_ptr<Watched> watched(std::int64_t id);
    // The run a spectator is joining, kept while it joins; joined() when
    // it has.
    std::shared_ptr<Watched> join(std::int64_t id);
    void joined(Watched& run);
    // Takes in what is new of the run, as `now` tells, and publishes it.
    // Under the run's lock.
    void update(std::int64_t id, Watched& run, const LiveRun& now);
    // Sends the run's spectators what they have not had, when its turn has
    // come (the end at once). Under the run's lock.
    void publish(Watched& run, Clock::time_point now);
    std::vector<std::pair<std::int64_t, std::shared_ptr<Watched>>> watchedRuns();

    Store& store_;
    std::mutex mutex_;
    std::unordered_map<std::int64_t, std::shared_ptr<Watched>> runs_;
};

}  // namespace orboard
