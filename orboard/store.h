// Where the board keeps its entries: SQLite in a file of its own, or a
// PostgreSQL database shared by any number of servers. Both hold the same
// schema, brought up to date by versioned migrations when a store opens.
// Every statement takes its values as bound parameters.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orboard {

// A failure of the database, or a URL that names none.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NewEntry {
    std::string name;
    int score = 0;
    int level = 0;
    int lives = 0;  // the board: 5, or 100
    std::uint64_t polls = 0;
    double seconds = 0;
    std::string date;  // ISO 8601 UTC
    std::string recording;
    std::string recordingHash;  // SHA-256 of the recording, hex
};

struct Entry {
    std::int64_t id = 0;
    std::string name;
    int score = 0;
    int level = 0;
    int lives = 0;
    std::uint64_t polls = 0;
    double seconds = 0;
    std::string date;
};

struct RankedEntry {
    int rank = 0;
    Entry entry;
};

// A run streamed live as its recording's lines. Times are seconds since
// 1970 on the servers' clocks.
struct LiveRun {
    std::int64_t id = 0;
    std::string name;
    std::string tokenHash;  // SHA-256 of the player's token, hex
    bool submit = true;     // ranked when it ends
    std::string since;      // ISO 8601 UTC
    double startedAt = 0;
    double heardAt = 0;  // the last batch or keep-alive
    std::uint64_t lines = 0;
    std::uint64_t polls = 0;  // how far the player's game has got
    std::uint64_t bytes = 0;
    std::optional<std::string> ended;  // why, once it has
    std::optional<std::int64_t> entry;
    int spectators = 0;  // in liveNow(): over every server
};

// Lines for a live run that holds exactly `from` lines.
struct LiveLines {
    std::uint64_t from = 0;
    std::string text;  // whole lines, each ending in a newline
    std::uint64_t count = 0;
    std::uint64_t polls = 0;
    double now = 0;
    std::optional<std::string> endReason;  // the run ends with them
};

// Lines of a live run as stored: a batch and the line it starts at.
struct LiveBatch {
    std::uint64_t firstLine = 0;
    std::string text;
};

// The lines from line `from` on of `batches`, which are in order and reach
// back to it.
std::string joinBatches(const std::vector<LiveBatch>& batches, std::uint64_t from);

class Store {
public:
    virtual ~Store() = default;

    // Stores the entry unless its recording is stored already; gives the
    // stored entry and whether it is the new one.
    struct Added {
        Entry entry;
        bool isNew = false;
    };
    virtual Added add(const NewEntry& entry) = 0;

    // The entry's place on its board: 1 for the best score; an earlier
    // submission first among equal scores.
    virtual int rank(const Entry& entry) = 0;

    // The board of `lives`, from place offset + 1 on.
    virtual std::vector<RankedEntry> board(int lives, int limit, int offset) = 0;

    virtual std::optional<Entry> entry(std::int64_t id) = 0;
    virtual std::optional<std::string> recording(std::int64_t id) = 0;

    // Takes an entry down; false when there is none with that id.
    virtual bool remove(std::int64_t id) = 0;

    // Whether the database answers.
    virtual bool healthy() = 0;

    // Live runs. Every change of one is announced to the servers that wait
    // in awaitLiveNews().
    virtual std::int64_t startLive(const LiveRun& run) = 0;
    virtual std::optional<LiveRun> liveRun(std::int64_t id) = 0;
    // The run's lines from line `from` (0 is the first) on.
    virtual std::string liveText(std::int64_t id, std::uint64_t from) = 0;
    // Appends when the run has not ended and holds exactly `lines.from`
    // lines; false when another request changed it first.
    virtual bool appendLive(std::int64_t id, const LiveLines& lines) = 0;
    // Ends the run unless it has ended; true when this call ended it.
    virtual bool endLive(std::int64_t id, const std::string& reason, double now) = 0;
    virtual void setLiveEntry(std::int64_t id, std::int64_t entry) = 0;
    // The runs that have not ended, the oldest first, with their
    // spectators as the servers last counted them after `countedSince`.
    virtual std::vector<LiveRun> liveNow(double countedSince) = 0;
    // Ends, as `reason`, the runs last heard before `heardBefore`; gives them.
    virtual std::vector<LiveRun> endQuietLive(double heardBefore, const std::string& reason, double now) = 0;
    // Drops the runs that ended before `endedBefore` without an entry.
    virtual void dropEndedLive(double endedBefore) = 0;
    // This server's spectators of each run it serves.
    virtual void countSpectators(const std::string& server, const std::vector<std::pair<std::int64_t, int>>& counts,
                                 double now) = 0;
    // Waits up to `timeout` for news of live runs: the runs that changed,
    // or nothing when the store cannot tell which (every watched run is
    // then read again).
    virtual std::optional<std::vector<std::int64_t>> awaitLiveNews(std::chrono::milliseconds timeout) = 0;
};

// Opens the store a URL names: "sqlite:PATH" or "postgresql://...", and
// applies the migrations it lacks. Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& url);

// The default store: a SQLite file in the player's data folder.
std::string defaultStoreUrl();

}  // namespace orboard
