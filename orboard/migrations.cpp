/*
 * Holds the board's schema as a fixed, ordered list of versioned steps, each written once for
 * SQLite and once for PostgreSQL, and hands it out as a read-only span. A store compares the
 * highest version it has recorded with each step's version and runs only the later ones. The order
 * of Steps and their rising version numbers are therefore what every database's state is measured
 * against.
 */
#include "orboard/migrations.h"

#include <array>

namespace orboard {

namespace {

// Versions rise in array order, and a step already applied never runs again: migrate skips every
// version at or below the recorded one, so editing a shipped step reaches no existing database.
// Both dialects of a step build the same tables, keys and indexes; only types differ, such as
// AUTOINCREMENT against an identity column. live_batches is keyed by run and first line, and
// live_spectators by server and run, so each server keeps one count per run.
constexpr std::array<Migration, 2> Steps = {{
    {1,
     "CREATE TABLE runs ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
     " name TEXT NOT NULL,"
     " score INTEGER NOT NULL,"
     " level INTEGER NOT NULL,"
     " lives INTEGER NOT NULL,"
     " polls INTEGER NOT NULL,"
     " seconds REAL NOT NULL,"
     " submitted TEXT NOT NULL,"
     " recording_hash TEXT NOT NULL UNIQUE,"
     " recording TEXT NOT NULL);"
     "CREATE INDEX runs_by_board ON runs (lives, score DESC, id);",
     "CREATE TABLE runs ("
     " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
     " name TEXT NOT NULL,"
     " score INTEGER NOT NULL,"
     " level INTEGER NOT NULL,"
     " lives INTEGER NOT NULL,"
     " polls BIGINT NOT NULL,"
     " seconds DOUBLE PRECISION NOT NULL,"
     " submitted TEXT NOT NULL,"
     " recording_hash TEXT NOT NULL UNIQUE,"
     " recording TEXT NOT NULL);"
     "CREATE INDEX runs_by_board ON runs (lives, score DESC, id);"},
    // Live runs: their lines as they came, in batches; the spectators each
    // server has, summed for the list of runs live now.
    {2,
     "CREATE TABLE live_runs ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
     " name TEXT NOT NULL,"
     " token_hash TEXT NOT NULL,"
     " submit INTEGER NOT NULL,"
     " since TEXT NOT NULL,"
     " started_at REAL NOT NULL,"
     " heard_at REAL NOT NULL,"
     " lines INTEGER NOT NULL DEFAULT 0,"
     " polls INTEGER NOT NULL DEFAULT 0,"
     " bytes INTEGER NOT NULL DEFAULT 0,"
     " ended TEXT,"
     " ended_at REAL,"
     " entry INTEGER);"
     "CREATE INDEX live_runs_by_end ON live_runs (ended, heard_at);"
     "CREATE TABLE live_batches ("
     " run INTEGER NOT NULL,"
     " first_line INTEGER NOT NULL,"
     " text TEXT NOT NULL,"
     " PRIMARY KEY (run, first_line));"
     "CREATE TABLE live_spectators ("
     " server TEXT NOT NULL,"
     " run INTEGER NOT NULL,"
     " spectators INTEGER NOT NULL,"
     " seen REAL NOT NULL,"
     " PRIMARY KEY (server, run));",
     "CREATE TABLE live_runs ("
     " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
     " name TEXT NOT NULL,"
     " token_hash TEXT NOT NULL,"
     " submit BOOLEAN NOT NULL,"
     " since TEXT NOT NULL,"
     " started_at DOUBLE PRECISION NOT NULL,"
     " heard_at DOUBLE PRECISION NOT NULL,"
     " lines BIGINT NOT NULL DEFAULT 0,"
     " polls BIGINT NOT NULL DEFAULT 0,"
     " bytes BIGINT NOT NULL DEFAULT 0,"
     " ended TEXT,"
     " ended_at DOUBLE PRECISION,"
     " entry BIGINT);"
     "CREATE INDEX live_runs_by_end ON live_runs (ended, heard_at);"
     "CREATE TABLE live_batches ("
     " run BIGINT NOT NULL,"
     " first_line BIGINT NOT NULL,"
     " text TEXT NOT NULL,"
     " PRIMARY KEY (run, first_line));"
     "CREATE TABLE live_spectators ("
     " server TEXT NOT NULL,"
     " run BIGINT NOT NULL,"
     " spectators INTEGER NOT NULL,"
     " seen DOUBLE PRECISION NOT NULL,"
     " PRIMARY KEY (server, run));"},
}};

}  // namespace

// Steps has static storage, so the returned span stays valid for the whole program.
std::span<const Migration> migrations() { return Steps; }

}  // namespace orboard
