/*
 * Keeps the board's entries and its live runs in one SQLite file. Each operation leases a
 * connection from a pool; every connection opens in WAL mode, and the schema is migrated once when
 * the store is built. Statement binds parameters in order, steps through rows and turns any SQLite
 * failure into StoreError. Transaction wraps multi-statement writes so they commit together or
 * roll back. Entries rank by score, with ties going to the lower id. A live run takes appended
 * lines only at the line count it already holds.
 */
#include "orboard/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <variant>

#include "orboard/connection_pool.h"
#include "orboard/migrations.h"

namespace orboard {

namespace {

// One connection to the file.
class Database {
public:
    explicit Database(const std::string& path) {
        // NOMUTEX leaves locking a connection to its user; here every connection is reached
        // through pool_.lease().
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open may still give a handle carrying the reason. It is closed before
            // throwing, and sqlite3_close accepts a null handle.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open the board's database " + path + ": " + why);
        }
        // A connection waits up to 10 s on a file locked by another before its statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 10000);
        // WAL lets readers go on while one writer writes, and FULL syncs the file at each commit.
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=FULL");
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The reason comes from sqlite3_exec's own message when it gave one, else from the
            // connection. Either way it is freed before throwing.
            const std::string why = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw StoreError("the board's database failed: " + why);
        }
    }

    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

using Value = std::variant<std::int64_t, double, std::string>;

// A statement with its parameters bound in order; step() moves to the next
// row.
class Statement {
public:
    // Parameters are bound from index 1 in the order given. Text is bound as SQLITE_TRANSIENT, so
    // SQLite copies it and the caller's strings need not outlive the statement.
    Statement(Database& db, const char* sql, std::initializer_list<Value> values) : db_(db) {
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement_, nullptr) != SQLITE_OK) fail();
        int index = 1;
        for (const Value& value : values) {
            int result = SQLITE_OK;
            if (const auto* number = std::get_if<std::int64_t>(&value)) {
                result = sqlite3_bind_int64(statement_, index, *number);
            } else if (const auto* real = std::get_if<double>(&value)) {
                result = sqlite3_bind_double(statement_, index, *real);
            } else {
                const std::string& text = std::get<std::string>(value);
                result = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
            if (result != SQLITE_OK) fail();
            ++index;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Gives true for a row and false at the end. Any other result, such as a constraint failure or
    // a lock still busy after the timeout, throws.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail();
        return false;
    }

    std::int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
    double real(int column) { return sqlite3_column_double(statement_, column); }
    bool isNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string text(int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // A NULL column reads as an empty string. The byte count is used, so embedded zero bytes
        // are kept.
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : "";
    }

private:
    [[noreturn]] void fail() { throw StoreError(std::string("the board's database failed: ") + sqlite3_errmsg(db_.handle())); }

    Database& db_;
    sqlite3_stmt* statement_ = nullptr;
};

constexpr const char* EntryColumns = "id, name, score, level, lives, polls, seconds, submitted";

// Columns are read in EntryColumns' order.
Entry readEntry(Statement& row) {
    return Entry{row.integer(0), row.text(1), static_cast<int>(row.integer(2)), static_cast<int>(row.integer(3)),
                 static_cast<int>(row.integer(4)), static_cast<std::uint64_t>(row.integer(5)), row.real(6), row.text(7)};
}

// A write transaction, rolled back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start. A transaction that reads and then writes
    // therefore waits at BEGIN, under the busy timeout, rather than failing midway.
    explicit Transaction(Database& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Reached when an exception left the transaction uncommitted. Errors are ignored, since a
        // destructor must not throw.
        if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        // open_ is cleared only after COMMIT succeeds, so a failed commit is still rolled back by
        // the destructor.
        db_.execute("COMMIT");
        open_ = false;
    }

private:
    Database& db_;
    bool open_ = true;
};

constexpr const char* LiveColumns =
    "id, name, token_hash, submit, since, started_at, heard_at, lines, polls, bytes, ended, entry";

// Columns are read in LiveColumns' order. ended and entry stay empty when their column is NULL.
LiveRun readLiveRun(Statement& row) {
    LiveRun run;
    run.id = row.integer(0);
    run.name = row.text(1);
    run.tokenHash = row.text(2);
    run.submit = row.integer(3) != 0;
    run.since = row.text(4);
    run.startedAt = row.real(5);
    run.heardAt = row.real(6);
    run.lines = static_cast<std::uint64_t>(row.integer(7));
    run.polls = static_cast<std::uint64_t>(row.integer(8));
    run.bytes = static_cast<std::uint64_t>(row.integer(9));
    if (!row.isNull(10)) run.ended = row.text(10);
    if (!row.isNull(11)) run.entry = row.integer(11);
    return run;
}

// Runs a statement to its end; the rows it gives, read by `read`.
template <typename Read>
auto allRows(Statement& rows, Read read) {
    // The element type is whatever `read` returns.
    std::vector<decltype(read(rows))> out;
    while (rows.step()) out.push_back(read(rows));
    return out;
}

void migrate(Database& db) {
    // All pending migrations run in one transaction, so a failing step rolls back every step
    // before it. With version 2 applied and migrations 1 to 4 known, only 3 and 4 run, and each is
    // recorded.
    Transaction transaction(db);
    db.execute("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    Statement current(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {});
    current.step();
    const std::int64_t applied = current.integer(0);
    for (const Migration& step : migrations()) {
        if (step.version <= applied) continue;
        db.execute(std::string(step.sqlite));
        Statement note(db, "INSERT INTO schema_migrations (version) VALUES (?)", {std::int64_t{step.version}});
        note.step();
    }
    transaction.commit();
}

class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& path)
        : pool_([path] { return std::make_unique<Database>(path); }) {
        auto db = pool_.lease();
        // Migrating in the constructor means the schema is ready before any other call.
        migrate(*db);
    }

    Added add(const NewEntry& e) override {
        auto db = pool_.lease();
        Statement insert(*db,
                         "INSERT INTO runs (name, score, level, lives, polls, seconds, submitted, recording_hash, recording)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (recording_hash) DO NOTHING RETURNING id",
                         {e.name, std::int64_t{e.score}, std::int64_t{e.level}, std::int64_t{e.lives},
                          static_cast<std::int64_t>(e.polls), e.seconds, e.date, e.recordingHash, e.recording});
        const bool isNew = insert.step();
        if (isNew) {
            const std::int64_t id = insert.integer(0);
            // Steps on to the statement's end before it is finalized.
            while (insert.step()) {
            }
            return {Entry{id, e.name, e.score, e.level, e.lives, e.polls, e.seconds, e.date}, true};
        }
        // A repeat gives the entry already stored for that recording, with false. The entry must
        // still exist between the two statements, or this throws.
        Statement existing(*db, (std::string("SELECT ") + EntryColumns + " FROM runs WHERE recording_hash = ?").c_str(),
                           {e.recordingHash});
        if (!existing.step()) throw StoreError("the board's database lost an entry it refused as a repeat");
        return {readEntry(existing), false};
    }

    int rank(const Entry& e) override {
        auto db = pool_.lease();
        // The rank is one plus the number of entries with the same lives that score higher, or
        // score the same with a lower id. Take scores 900, 800 (id 5) and 800 (id 7): an 800 with
        // id 9 counts three above it and ranks 4. This matches board()'s ordering.
        Statement count(*db, "SELECT COUNT(*) + 1 FROM runs WHERE lives = ? AND (score > ? OR (score = ? AND id < ?))",
                        {std::int64_t{e.lives}, std::int64_t{e.score}, std::int64_t{e.score}, e.id});
        count.step();
        return static_cast<int>(count.integer(0));
    }

    std::vector<RankedEntry> board(int lives, int limit, int offset) override {
        auto db = pool_.lease();
        Statement rows(*db,
                       (std::string("SELECT ") + EntryColumns +
                        " FROM runs WHERE lives = ? ORDER BY score DESC, id ASC LIMIT ? OFFSET ?")
                           .c_str(),
                       {std::int64_t{lives}, std::int64_t{limit}, std::int64_t{offset}});
        std::vector<RankedEntry> entries;
        while (rows.step()) entries.push_back({offset + static_cast<int>(entries.size()) + 1, readEntry(rows)});
        return entries;
    }

    std::optional<Entry> entry(std::int64_t id) override {
        auto db = pool_.lease();
        Statement row(*db, (std::string("SELECT ") + EntryColumns + " FROM runs WHERE id = ?").c_str(), {id});
        if (!row.step()) return std::nullopt;
        return readEntry(row);
    }

    std::optional<std::string> recording(std::int64_t id) override {
        auto db = pool_.lease();
        Statement row(*db, "SELECT recording FROM runs WHERE id = ?", {id});
        if (!row.step()) return std::nullopt;
        return row.text(0);
    }

    bool remove(std::int64_t id) override {
        auto db = pool_.lease();
        // RETURNING tells whether a row was deleted: no row means no such id.
        Statement removed(*db, "DELETE FROM runs WHERE id = ? RETURNING id", {id});
        const bool found = removed.step();
        while (removed.step()) {
        }
        return found;
    }

    bool healthy() override {
        // Any StoreError counts as unhealthy, whether from opening a connection or from the query.
        try {
            auto db = pool_.lease();
            Statement probe(*db, "SELECT 1", {});
            return probe.step();
        } catch (const StoreError&) {
            return false;
        }
    }

    std::int64_t startLive(const LiveRun& run) override {
        auto db = pool_.lease();
        Statement insert(*db,
                         "INSERT INTO live_runs (name, token_hash, submit, since, started_at, heard_at)"
                         " VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
                         {run.name, run.tokenHash, std::int64_t{run.submit}, run.since, run.startedAt, run.heardAt});
        // The new id is read from RETURNING. submit is stored as 0 or 1.
        insert.step();
        const std::int64_t id = insert.integer(0);
        while (insert.step()) {
        }
        return id;
    }

    std::optional<LiveRun> liveRun(std::int64_t id) override {
        auto db = pool_.lease();
        Statement row(*db, (std::string("SELECT ") + LiveColumns + " FROM live_runs WHERE id = ?").c_str(), {id});
        if (!row.step()) return std::nullopt;
        return readLiveRun(row);
    }

    std::string liveText(std::int64_t id, std::uint64_t from) override {
        auto db = pool_.lease();
        Statement rows(*db,
                       "SELECT first_line, text FROM live_batches WHERE run = ? AND first_line >="
                       " COALESCE((SELECT MAX(first_line) FROM live_batches WHERE run = ? AND first_line <= ?), 0)"
                       " ORDER BY first_line",
                       {id, id, static_cast<std::int64_t>(from)});
        return joinBatches(allRows(rows, [](Statement& row) { return LiveBatch{static_cast<std::uint64_t>(row.integer(0)), row.text(1)}; }), from);
    }

    bool appendLive(std::int64_t id, const LiveLines& lines) override {
        auto db = pool_.lease();
        Transaction transaction(*db);
        Statement update(*db,
                         "UPDATE live_runs SET lines = lines + ?, polls = MAX(polls, ?), bytes = bytes + ?, heard_at = ?,"
                         " ended = NULLIF(?, ''), ended_at = CASE WHEN ? = '' THEN NULL ELSE ? END"
                         " WHERE id = ? AND lines = ? AND ended IS NULL RETURNING id",
                         {static_cast<std::int64_t>(lines.count), static_cast<std::int64_t>(lines.polls),
                          static_cast<std::int64_t>(lines.text.size()), lines.now, lines.endReason.value_or(""),
                          lines.endReason.value_or(""), lines.now, id, static_cast<std::int64_t>(lines.from)});
        const bool held = update.step();
        while (update.step()) {
        }
        if (!held) return false;
        // A batch with no lines stores no text, yet still refreshes heard_at and may end the run.
        if (lines.count > 0) {
            Statement insert(*db, "INSERT INTO live_batches (run, first_line, text) VALUES (?, ?, ?)",
                             {id, static_cast<std::int64_t>(lines.from), lines.text});
            insert.step();
        }
        transaction.commit();
        return true;
    }

    bool endLive(std::int64_t id, const std::string& reason, double now) override {
        auto db = pool_.lease();
        // Only the first end holds. An ended or unknown run gives false and keeps its reason.
        Statement update(*db, "UPDATE live_runs SET ended = ?, ended_at = ? WHERE id = ? AND ended IS NULL RETURNING id",
                         {reason, now, id});
        const bool ended = update.step();
        while (update.step()) {
        }
        return ended;
    }

    void setLiveEntry(std::int64_t id, std::int64_t entry) override {
        auto db = pool_.lease();
        Statement update(*db, "UPDATE live_runs SET entry = ? WHERE id = ?", {entry, id});
        update.step();
    }

    std::vector<LiveRun> liveNow(double countedSince) override {
        auto db = pool_.lease();
        // Spectators are summed over every server's row seen since countedSince. The sum is column
        // 12, after LiveColumns' 12 columns.
        Statement rows(*db,
                       (std::string("SELECT ") + LiveColumns +
                        ", (SELECT COALESCE(SUM(spectators), 0) FROM live_spectators s WHERE s.run = live_runs.id AND s.seen >= ?)"
                        " FROM live_runs WHERE ended IS NULL ORDER BY id")
                           .c_str(),
                       {countedSince});
        return allRows(rows, [](Statement& row) {
            LiveRun run = readLiveRun(row);
            run.spectators = static_cast<int>(row.integer(12));
            return run;
        });
    }

    std::vector<LiveRun> endQuietLive(double heardBefore, const std::string& reason, double now) override {
        auto db = pool_.lease();
        // Ends every open run not heard from since heardBefore, and returns those runs as they
        // read after the update.
        Statement rows(*db,
                       (std::string("UPDATE live_runs SET ended = ?, ended_at = ? WHERE ended IS NULL AND heard_at < ? RETURNING ") +
                        LiveColumns)
                           .c_str(),
                       {reason, now, heardBefore});
        return allRows(rows, readLiveRun);
    }

    void dropEndedLive(double endedBefore) override {
        auto db = pool_.lease();
        Transaction transaction(*db);
        // Batches go first, since their selection needs the runs still present. Runs that became
        // entries are kept, while spectator counts older than the cutoff go regardless. All three
        // deletes commit together.
        Statement batches(*db,
                          "DELETE FROM live_batches WHERE run IN"
                          " (SELECT id FROM live_runs WHERE entry IS NULL AND ended_at < ?)",
                          {endedBefore});
        batches.step();
        Statement runs(*db, "DELETE FROM live_runs WHERE entry IS NULL AND ended_at < ?", {endedBefore});
        runs.step();
        Statement counts(*db, "DELETE FROM live_spectators WHERE seen < ?", {endedBefore});
        counts.step();
        transaction.commit();
    }

    void countSpectators(const std::string& server, const std::vector<std::pair<std::int64_t, int>>& counts,
                         double now) override {
        auto db = pool_.lease();
        Transaction transaction(*db);
        for (const auto& [run, spectators] : counts) {
            // Each (server, run) has one row, so a server's new count replaces its last instead of
            // adding to it.
            Statement upsert(*db,
                             "INSERT INTO live_spectators (server, run, spectators, seen) VALUES (?, ?, ?, ?)"
                             " ON CONFLICT (server, run) DO UPDATE SET spectators = excluded.spectators, seen = excluded.seen",
                             {server, run, std::int64_t{spectators}, now});
            upsert.step();
        }
        transaction.commit();
    }

    // One file on one machine: no notifications; the watched runs are read
    // again a few times a second.
    std::optional<std::vector<std::int64_t>> awaitLiveNews(std::chrono::milliseconds timeout) override {
        // Sleeps for the timeout, but never more than 250 ms.
        std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(250)));
        return std::nullopt;
    }

private:
    ConnectionPool<Database> pool_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    // The parent folder is created if needed; a bare file name has none. A failure here is ignored
    // and shows instead when the database cannot be opened.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    return std::make_unique<SqliteStore>(path);
}

}  // namespace orboard
