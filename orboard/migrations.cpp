#include "orboard/migrations.h"

#include <array>

namespace orboard {

namespace {

constexpr std::array<Migration, 1> Steps = {{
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
}};

}  // namespace

std::span<const Migration> migrations() { return Steps; }

}  // namespace orboard
