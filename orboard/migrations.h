// The board's schema as versioned steps, applied in order to a database
// that lacks them, and recorded in its table schema_migrations.
#pragma once

#include <span>
#include <string_view>

namespace orboard {

struct Migration {
    int version;
    // The same step for each database, as their types and keys differ.
    std::string_view sqlite;
    std::string_view postgresql;
};

std::span<const Migration> migrations();

}  // namespace orboard
