#include "orboard/store.h"

#include <cstdlib>

#include "orboard/postgres_store.h"
#include "orboard/sqlite_store.h"

namespace orboard {

std::unique_ptr<Store> openStore(const std::string& url) {
    constexpr std::string_view Sqlite = "sqlite:";
    if (url.starts_with(Sqlite)) {
        const std::string path = url.substr(Sqlite.size());
        if (path.empty()) throw StoreError("--db sqlite: needs a file's path after the colon");
        return openSqliteStore(path);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return openPostgresStore(url);
    throw StoreError("--db takes sqlite:PATH or postgresql://...");
}

std::string defaultStoreUrl() {
    // XDG_DATA_HOME counts only when it is an absolute path.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (dataHome && dataHome[0] == '/') {
        folder = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : ".") + "/.local/share";
    }
    return "sqlite:" + folder + "/orbit-ranger/board.sqlite";
}

}  // namespace orboard
