// Where the board keeps its entries: SQLite in a file of its own, or a
// PostgreSQL database shared by any number of servers. Both hold the same
// schema, brought up to date by versioned migrations when a store opens.
// Every statement takes its values as bound parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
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
};

// Opens the store a URL names: "sqlite:PATH" or "postgresql://...", and
// applies the migrations it lacks. Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& url);

// The default store: a SQLite file in the player's data folder.
std::string defaultStoreUrl();

}  // namespace orboard
