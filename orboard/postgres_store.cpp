#include "orboard/postgres_store.h"

#include <pqxx/pqxx>

#include <type_traits>

#include "orboard/connection_pool.h"
#include "orboard/migrations.h"

namespace orboard {

namespace {

// Servers starting together take turns at the migrations under this lock.
constexpr long long MigrationLock = 0x6F72626F617264;  // "orboard"

const std::string EntryColumns = "id, name, score, level, lives, polls, seconds, submitted";

Entry readEntry(const pqxx::row& row) {
    return Entry{row[0].as<std::int64_t>(), row[1].as<std::string>(), row[2].as<int>(), row[3].as<int>(),
                 row[4].as<int>(), row[5].as<std::uint64_t>(), row[6].as<double>(), row[7].as<std::string>()};
}

void migrate(pqxx::connection& db) {
    pqxx::work work(db);
    work.exec_params("SELECT pg_advisory_xact_lock($1)", MigrationLock);
    work.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    const int applied = work.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
    for (const Migration& step : migrations()) {
        if (step.version <= applied) continue;
        work.exec(std::string(step.postgresql));
        work.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", step.version);
    }
    work.commit();
}

class PostgresStore final : public Store {
public:
    explicit PostgresStore(const std::string& url)
        : pool_([url] { return std::make_unique<pqxx::connection>(url); }) {
        run([](pqxx::connection& db) {
            migrate(db);
            return 0;
        });
    }

    Added add(const NewEntry& e) override {
        return run([&e](pqxx::connection& db) -> Added {
            pqxx::work work(db);
            const pqxx::result inserted = work.exec_params(
                "INSERT INTO runs (name, score, level, lives, polls, seconds, submitted, recording_hash, recording)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (recording_hash) DO NOTHING RETURNING id",
                e.name, e.score, e.level, e.lives, static_cast<std::int64_t>(e.polls), e.seconds, e.date,
                e.recordingHash, e.recording);
            if (!inserted.empty()) {
                work.commit();
                return {Entry{inserted[0][0].as<std::int64_t>(), e.name, e.score, e.level, e.lives, e.polls, e.seconds,
                              e.date},
                        true};
            }
            // Stored by another request, which may have committed only now.
            const pqxx::result existing =
                work.exec_params("SELECT " + EntryColumns + " FROM runs WHERE recording_hash = $1", e.recordingHash);
            work.commit();
            if (existing.empty()) throw StoreError("the board's database lost an entry it refused as a repeat");
            return {readEntry(existing[0]), false};
        });
    }

    int rank(const Entry& e) override {
        return run([&e](pqxx::connection& db) {
            pqxx::read_transaction work(db);
            return work
                .exec_params("SELECT COUNT(*) + 1 FROM runs WHERE lives = $1 AND (score > $2 OR (score = $2 AND id < $3))",
                             e.lives, e.score, e.id)[0][0]
                .as<int>();
        });
    }

    std::vector<RankedEntry> board(int lives, int limit, int offset) override {
        return run([&](pqxx::connection& db) {
            pqxx::read_transaction work(db);
            const pqxx::result rows = work.exec_params(
                "SELECT " + EntryColumns + " FROM runs WHERE lives = $1 ORDER BY score DESC, id ASC LIMIT $2 OFFSET $3",
                lives, limit, offset);
            std::vector<RankedEntry> entries;
            for (const pqxx::row& row : rows) entries.push_back({offset + static_cast<int>(entries.size()) + 1, readEntry(row)});
            return entries;
        });
    }

    std::optional<Entry> entry(std::int64_t id) override {
        return run([id](pqxx::connection& db) -> std::optional<Entry> {
            pqxx::read_transaction work(db);
            const pqxx::result rows = work.exec_params("SELECT " + EntryColumns + " FROM runs WHERE id = $1", id);
            if (rows.empty()) return std::nullopt;
            return readEntry(rows[0]);
        });
    }

    std::optional<std::string> recording(std::int64_t id) override {
        return run([id](pqxx::connection& db) -> std::optional<std::string> {
            pqxx::read_transaction work(db);
            const pqxx::result rows = work.exec_params("SELECT recording FROM runs WHERE id = $1", id);
            if (rows.empty()) return std::nullopt;
            return rows[0][0].as<std::string>();
        });
    }

    bool remove(std::int64_t id) override {
        return run([id](pqxx::connection& db) {
            pqxx::work work(db);
            const pqxx::result removed = work.exec_params("DELETE FROM runs WHERE id = $1 RETURNING id", id);
            work.commit();
            return !removed.empty();
        });
    }

    bool healthy() override {
        try {
            return run([](pqxx::connection& db) {
                pqxx::nontransaction work(db);
                return work.exec("SELECT 1")[0][0].as<int>() == 1;
            });
        } catch (const StoreError&) {
            return false;
        }
    }

private:
    // Runs `body` on a pooled connection; a connection that broke is
    // dropped, and the failure is told as a StoreError.
    template <typename Body>
    auto run(Body body) -> std::invoke_result_t<Body, pqxx::connection&> {
        try {
            auto db = pool_.lease();
            try {
                return body(*db);
            } catch (const pqxx::broken_connection&) {
                db.drop();
                throw;
            }
        } catch (const StoreError&) {
            throw;
        } catch (const std::exception& error) {
            throw StoreError(std::string("the board's database failed: ") + error.what());
        }
    }

    ConnectionPool<pqxx::connection> pool_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& url) { return std::make_unique<PostgresStore>(url); }

}  // namespace orboard
