#include "orboard/sqlite_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <variant>

#include "orboard/connection_pool.h"
#include "orboard/migrations.h"

namespace orboard {

namespace {

// One connection to the file.
class Database {
public:
    explicit Database(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open the board's database " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=FULL");
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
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

    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail();
        return false;
    }

    std::int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
    double real(int column) { return sqlite3_column_double(statement_, column); }
    std::string text(int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : "";
    }

private:
    [[noreturn]] void fail() { throw StoreError(std::string("the board's database failed: ") + sqlite3_errmsg(db_.handle())); }

    Database& db_;
    sqlite3_stmt* statement_ = nullptr;
};

constexpr const char* EntryColumns = "id, name, score, level, lives, polls, seconds, submitted";

Entry readEntry(Statement& row) {
    return Entry{row.integer(0), row.text(1), static_cast<int>(row.integer(2)), static_cast<int>(row.integer(3)),
                 static_cast<int>(row.integer(4)), static_cast<std::uint64_t>(row.integer(5)), row.real(6), row.text(7)};
}

void migrate(Database& db) {
    db.execute("BEGIN IMMEDIATE");
    try {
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
        db.execute("COMMIT");
    } catch (...) {
        db.execute("ROLLBACK");
        throw;
    }
}

class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& path)
        : pool_([path] { return std::make_unique<Database>(path); }) {
        auto db = pool_.lease();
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
            while (insert.step()) {
            }
            return {Entry{id, e.name, e.score, e.level, e.lives, e.polls, e.seconds, e.date}, true};
        }
        Statement existing(*db, (std::string("SELECT ") + EntryColumns + " FROM runs WHERE recording_hash = ?").c_str(),
                           {e.recordingHash});
        if (!existing.step()) throw StoreError("the board's database lost an entry it refused as a repeat");
        return {readEntry(existing), false};
    }

    int rank(const Entry& e) override {
        auto db = pool_.lease();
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
        Statement removed(*db, "DELETE FROM runs WHERE id = ? RETURNING id", {id});
        const bool found = removed.step();
        while (removed.step()) {
        }
        return found;
    }

    bool healthy() override {
        try {
            auto db = pool_.lease();
            Statement probe(*db, "SELECT 1", {});
            return probe.step();
        } catch (const StoreError&) {
            return false;
        }
    }

private:
    ConnectionPool<Database> pool_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    return std::make_unique<SqliteStore>(path);
}

}  // namespace orboard
