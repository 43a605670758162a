/*
 * Implements Store over PostgreSQL through libpqxx: each call leases a pooled connection, runs one
 * transaction and turns any database failure into StoreError. The constructor migrates the schema
 * under an advisory transaction lock, so servers starting together apply each step once. Every
 * write to a live run sends a notification carrying the run's id inside the same transaction, so
 * it is heard only if the change commits. awaitLiveNews keeps a separate listening connection that
 * collects those ids between calls, and spectator counts are stored per server and summed when the
 * live list is read.
 */
#include "orboard/postgres_store.h"

#include <pqxx/pqxx>

#include <mutex>
#include <thread>
#include <type_traits>

#include "orboard/connection_pool.h"
#include "orboard/migrations.h"

namespace orboard {

namespace {

// Servers starting together take turns at the migrations under this lock.
constexpr long long MigrationLock = 0x6F72626F617264;  // "orboard"

// The column order here is the order readEntry reads by index; the two must change together.
const std::string EntryColumns = "id, name, score, level, lives, polls, seconds, submitted";

// Reads by position in EntryColumns' order; polls is read unsigned although the column is BIGINT.
Entry readEntry(const pqxx::row& row) {
    return Entry{row[0].as<std::int64_t>(), row[1].as<std::string>(), row[2].as<int>(), row[3].as<int>(),
                 row[4].as<int>(), row[5].as<std::uint64_t>(), row[6].as<double>(), row[7].as<std::string>()};
}

// Twelve columns in the order readLiveRun reads them; liveNow appends a thirteenth, the spectator
// sum, read at index 12.
const std::string LiveColumns = "id, name, token_hash, submit, since, started_at, heard_at, lines, polls, bytes, ended, entry";

// The channel on which a change of a live run is announced, its id the
// payload.
constexpr const char* LiveChannel = "orboard_live";

LiveRun readLiveRun(const pqxx::row& row) {
    LiveRun run;
    run.id = row[0].as<std::int64_t>();
    run.name = row[1].as<std::string>();
    run.tokenHash = row[2].as<std::string>();
    run.submit = row[3].as<bool>();
    run.since = row[4].as<std::string>();
    run.startedAt = row[5].as<double>();
    run.heardAt = row[6].as<double>();
    run.lines = row[7].as<std::uint64_t>();
    run.polls = row[8].as<std::uint64_t>();
    run.bytes = row[9].as<std::uint64_t>();
    // ended and entry are nullable: a run still live has no ended reason and a run not ranked has
    // no entry, so those optionals stay empty.
    if (!row[10].is_null()) run.ended = row[10].as<std::string>();
    if (!row[11].is_null()) run.entry = row[11].as<std::int64_t>();
    return run;
}

// pg_notify inside the caller's transaction is delivered only when that transaction commits and is
// discarded on rollback, so listeners never hear of a change that did not happen.
void announce(pqxx::work& work, std::int64_t id) {
    work.exec_params("SELECT pg_notify($1, $2)", LiveChannel, std::to_string(id));
}

// The live runs' news, heard on a connection of its own.
class LiveListener final : public pqxx::notification_receiver {
public:
    LiveListener(pqxx::connection& db, std::vector<std::int64_t>& heard)
        : pqxx::notification_receiver(db, LiveChannel), heard_(heard) {}
    // A payload that does not start with an integer, or is out of range, throws and is skipped;
    // std::stoll also accepts trailing text, so "12x" counts as 12.
    void operator()(const std::string& payload, int) override {
        try {
            heard_.push_back(std::stoll(payload));
        } catch (const std::exception&) {
            // Not ours: ignored.
        }
    }

private:
    // Refers to PostgresStore::heard_, which is declared before receiver_ and so outlives it; both
    // are touched only under listening_.
    std::vector<std::int64_t>& heard_;
};

// The advisory lock lasts until this transaction ends, so a second server blocks here, then reads
// the versions the first recorded and skips them. All steps and their records commit together: a
// failing step leaves none applied.
void migrate(pqxx::connection& db) {
    pqxx::work work(db);
    work.exec_params("SELECT pg_advisory_xact_lock($1)", MigrationLock);
    work.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    // COALESCE turns an empty table into 0, so every step runs on a new database.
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
    // The pool's factory captures the URL by value. A failing first connection or migration makes
    // construction throw StoreError, since run converts every exception.
    explicit PostgresStore(const std::string& url)
        : url_(url), pool_([url] { return std::make_unique<pqxx::connection>(url); }) {
        // run needs a body that returns a value, hence the 0.
        run([](pqxx::connection& db) {
            migrate(db);
            return 0;
        });
    }

    Added add(const NewEntry& e) override {
        return run([&e](pqxx::connection& db) -> Added {
            pqxx::work work(db);
            // ON CONFLICT DO NOTHING returns no row when the recording's hash is stored already,
            // so a repeat is detected without an error that would abort the transaction.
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
            // A row neither inserted nor found is treated as a failure rather than answered as a
            // repeat with no entry.
            if (existing.empty()) throw StoreError("the board's database lost an entry it refused as a repeat");
            return {readEntry(existing[0]), false};
        });
    }

    // One plus the entries with the same lives that score higher, or equal with a smaller id. With
    // scores 900 (id 5), 800 (id 3) and 800 (id 7), the entry with id 7 is rank 1 + 1 + 1 = 3.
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
            // Rank is the offset plus the position in the page, agreeing with rank() because both
            // order by score then id; offset 20 makes the first row rank 21.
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

    // RETURNING tells whether a row existed, so an unknown id answers false.
    bool remove(std::int64_t id) override {
        return run([id](pqxx::connection& db) {
            pqxx::work work(db);
            const pqxx::result removed = work.exec_params("DELETE FROM runs WHERE id = $1 RETURNING id", id);
            work.commit();
            return !removed.empty();
        });
    }

    // Any database failure reads as unhealthy rather than escaping as an exception.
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

    // lines, polls and bytes take their defaults of 0 and ended stays null; the new run is
    // announced like every later change.
    std::int64_t startLive(const LiveRun& r) override {
        return run([&r](pqxx::connection& db) {
            pqxx::work work(db);
            const std::int64_t id =
                work.exec_params("INSERT INTO live_runs (name, token_hash, submit, since, started_at, heard_at)"
                                 " VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
                                 r.name, r.tokenHash, r.submit, r.since, r.startedAt, r.heardAt)[0][0]
                    .as<std::int64_t>();
            announce(work, id);
            work.commit();
            return id;
        });
    }

    std::optional<LiveRun> liveRun(std::int64_t id) override {
        return run([id](pqxx::connection& db) -> std::optional<LiveRun> {
            pqxx::read_transaction work(db);
            const pqxx::result rows = work.exec_params("SELECT " + LiveColumns + " FROM live_runs WHERE id = $1", id);
            if (rows.empty()) return std::nullopt;
            return readLiveRun(rows[0]);
        });
    }

    // Fetches from the last batch starting at or before `from`, so the batch holding line `from`
    // is included even when `from` falls inside it; with batches at 0, 40 and 90 and from 55, the
    // rows at 40 and 90 come back. Without such a batch the lower bound is 0.
    std::string liveText(std::int64_t id, std::uint64_t from) override {
        return run([id, from](pqxx::connection& db) {
            pqxx::read_transaction work(db);
            const pqxx::result rows = work.exec_params(
                "SELECT first_line, text FROM live_batches WHERE run = $1 AND first_line >="
                " COALESCE((SELECT MAX(first_line) FROM live_batches WHERE run = $1 AND first_line <= $2), 0)"
                " ORDER BY first_line",
                id, static_cast<std::int64_t>(from));
            std::vector<LiveBatch> batches;
            for (const pqxx::row& row : rows) batches.push_back({row[0].as<std::uint64_t>(), row[1].as<std::string>()});
            return joinBatches(batches, from);
        });
    }

    // The update holds only while the run is live and its stored line count equals lines.from, so
    // a batch sent twice or out of order matches no row and writes nothing. With 40 lines stored,
    // a 10-line batch from 40 makes 50; a resend from 40 then answers false. An empty endReason
    // leaves the run open; polls only grows.
    bool appendLive(std::int64_t id, const LiveLines& lines) override {
        return run([id, &lines](pqxx::connection& db) {
            pqxx::work work(db);
            const pqxx::result held = work.exec_params(
                "UPDATE live_runs SET lines = lines + $1, polls = GREATEST(polls, $2), bytes = bytes + $3,"
                " heard_at = $4::DOUBLE PRECISION, ended = NULLIF($5::TEXT, ''),"
                " ended_at = CASE WHEN $5::TEXT = '' THEN NULL ELSE $4::DOUBLE PRECISION END"
                " WHERE id = $6 AND lines = $7 AND ended IS NULL RETURNING id",
                static_cast<std::int64_t>(lines.count), static_cast<std::int64_t>(lines.polls),
                static_cast<std::int64_t>(lines.text.size()), lines.now, lines.endReason.value_or(""), id,
                static_cast<std::int64_t>(lines.from));
            if (held.empty()) return false;
            // A batch with no lines stores no text row: it would share its first_line with the
            // next batch, which the key on run and first_line forbids.
            if (lines.count > 0) {
                work.exec_params("INSERT INTO live_batches (run, first_line, text) VALUES ($1, $2, $3)", id,
                                 static_cast<std::int64_t>(lines.from), lines.text);
            }
            announce(work, id);
            work.commit();
            return true;
        });
    }

    // Ends the run only if nothing ended it first, so the first reason stays and only that call
    // announces and answers true.
    bool endLive(std::int64_t id, const std::string& reason, double now) override {
        return run([&](pqxx::connection& db) {
            pqxx::work work(db);
            const pqxx::result ended = work.exec_params(
                "UPDATE live_runs SET ended = $1, ended_at = $2 WHERE id = $3 AND ended IS NULL RETURNING id", reason, now, id);
            if (!ended.empty()) announce(work, id);
            work.commit();
            return !ended.empty();
        });
    }

    // There is no ended check: the entry is set in any state, and once set dropEndedLive keeps the
    // run.
    void setLiveEntry(std::int64_t id, std::int64_t entry) override {
        run([&](pqxx::connection& db) {
            pqxx::work work(db);
            work.exec_params("UPDATE live_runs SET entry = $1 WHERE id = $2", entry, id);
            announce(work, id);
            work.commit();
            return 0;
        });
    }

    // Only counts reported at or after countedSince are summed, so a server that stopped reporting
    // drops out of the total; a run with no counted spectators shows 0.
    std::vector<LiveRun> liveNow(double countedSince) override {
        return run([countedSince](pqxx::connection& db) {
            pqxx::read_transaction work(db);
            const pqxx::result rows = work.exec_params(
                "SELECT " + LiveColumns +
                    ", (SELECT COALESCE(SUM(spectators), 0) FROM live_spectators s WHERE s.run = live_runs.id AND s.seen >= $1)"
                    " FROM live_runs WHERE ended IS NULL ORDER BY id",
                countedSince);
            std::vector<LiveRun> runs;
            for (const pqxx::row& row : rows) {
                runs.push_back(readLiveRun(row));
                runs.back().spectators = row[12].as<int>();
            }
            return runs;
        });
    }

    // One statement ends every live run last heard before heardBefore and returns the rows as
    // updated, each announced. The ended IS NULL check means a run that endLive already ended is
    // neither changed nor returned.
    std::vector<LiveRun> endQuietLive(double heardBefore, const std::string& reason, double now) override {
        return run([&](pqxx::connection& db) {
            pqxx::work work(db);
            const pqxx::result rows = work.exec_params(
                "UPDATE live_runs SET ended = $1, ended_at = $2 WHERE ended IS NULL AND heard_at < $3 RETURNING " + LiveColumns,
                reason, now, heardBefore);
            std::vector<LiveRun> runs;
            for (const pqxx::row& row : rows) {
                runs.push_back(readLiveRun(row));
                announce(work, runs.back().id);
            }
            work.commit();
            return runs;
        });
    }

    // Batches go first because they are found through the live_runs rows about to be deleted. Runs
    // that became entries stay whatever their age; spectator rows of any run go by the same
    // cutoff.
    void dropEndedLive(double endedBefore) override {
        run([endedBefore](pqxx::connection& db) {
            pqxx::work work(db);
            work.exec_params("DELETE FROM live_batches WHERE run IN"
                             " (SELECT id FROM live_runs WHERE entry IS NULL AND ended_at < $1)",
                             endedBefore);
            work.exec_params("DELETE FROM live_runs WHERE entry IS NULL AND ended_at < $1", endedBefore);
            work.exec_params("DELETE FROM live_spectators WHERE seen < $1", endedBefore);
            work.commit();
            return 0;
        });
    }

    // One upsert per run, keyed by server and run, so this server's latest count replaces its
    // previous one; all counts land in a single transaction.
    void countSpectators(const std::string& server, const std::vector<std::pair<std::int64_t, int>>& counts,
                         double now) override {
        run([&](pqxx::connection& db) {
            pqxx::work work(db);
            for (const auto& [id, spectators] : counts) {
                work.exec_params("INSERT INTO live_spectators (server, run, spectators, seen) VALUES ($1, $2, $3, $4)"
                                 " ON CONFLICT (server, run) DO UPDATE SET spectators = excluded.spectators, seen = excluded.seen",
                                 server, id, spectators, now);
            }
            work.commit();
            return 0;
        });
    }

    // Waits on a listening connection of its own, opened again after a
    // failure; news missed meanwhile is told as "cannot tell".
    std::optional<std::vector<std::int64_t>> awaitLiveNews(std::chrono::milliseconds timeout) override {
        // Callers take turns, since the listening connection and heard_ are shared.
        const std::lock_guard lock(listening_);
        try {
            // A new or reopened connection returns nullopt at once, because news sent before it
            // listened cannot be recovered.
            if (!listener_) {
                heard_.clear();
                listener_ = std::make_unique<pqxx::connection>(url_);
                receiver_ = std::make_unique<LiveListener>(*listener_, heard_);
                return std::nullopt;
            }
            // await_notification takes whole seconds and microseconds: 1500 ms becomes 1 s and
            // 500000 µs.
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
            listener_->await_notification(micros / 1000000, micros % 1000000);
            std::vector<std::int64_t> heard;
            // The swap hands over what the receiver collected and leaves heard_ empty for the next
            // wait.
            heard.swap(heard_);
            return heard;
        } catch (const std::exception&) {
            // The receiver goes before the connection it listens on; sleeping the timeout keeps a
            // database that is down from being retried in a tight loop.
            receiver_.reset();
            listener_.reset();
            std::this_thread::sleep_for(timeout);
            return std::nullopt;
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
                // Only a broken connection is dropped; after other errors, such as a failed
                // statement, the connection is not dropped.
                return body(*db);
            } catch (const pqxx::broken_connection&) {
                db.drop();
                throw;
            }
        } catch (const StoreError&) {
            // A StoreError passes unchanged, so add's own message is not wrapped twice; every
            // other exception, pqxx's included, becomes a StoreError.
            throw;
        } catch (const std::exception& error) {
            throw StoreError(std::string("the board's database failed: ") + error.what());
        }
    }

    const std::string url_;
    ConnectionPool<pqxx::connection> pool_;
    // Guards heard_, listener_ and receiver_; pooled calls do not take it.
    std::mutex listening_;
    std::vector<std::int64_t> heard_;
    // Kept outside the pool because it must stay subscribed between calls.
    std::unique_ptr<pqxx::connection> listener_;
    std::unique_ptr<LiveListener> receiver_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& url) { return std::make_unique<PostgresStore>(url); }

}  // namespace orboard
