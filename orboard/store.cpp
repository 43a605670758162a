/*
 * Opens a store chosen by the URL's prefix, joins stored line batches from a given line on, and
 * builds the default SQLite URL from the player's data folder.
 */
#include "orboard/store.h"

#include "media/files/player_folder.h"
#include "orboard/live_lines.h"
#include "orboard/postgres_store.h"
#include "orboard/sqlite_store.h"

namespace orboard {

std::unique_ptr<Store> openStore(const std::string& url) {
    constexpr std::string_view Sqlite = "sqlite:";
    if (url.starts_with(Sqlite)) {
        // Everything after "sqlite:" is taken as the path, so "sqlite:/tmp/b.sqlite" gives
        // "/tmp/b.sqlite".
        const std::string path = url.substr(Sqlite.size());
        if (path.empty()) throw StoreError("--db sqlite: needs a file's path after the colon");
        return openSqliteStore(path);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return openPostgresStore(url);
    throw StoreError("--db takes sqlite:PATH or postgresql://...");
}

std::string joinBatches(const std::vector<LiveBatch>& batches, std::uint64_t from) {
    std::string text;
    for (const LiveBatch& batch : batches) {
        // A batch that starts before `from` is cut at its (from − firstLine)-th line through
        // lineStart, and a later batch is taken whole. For example, firstLine 10 with from 12
        // skips the batch's first two lines.
        text.append(batch.text, batch.firstLine < from ? lineStart(batch.text, from - batch.firstLine) : 0);
    }
    return text;
}

std::string defaultStoreUrl() {
    // Without a data folder of the player's, the file stays in the current
    // folder.
    const std::string folder = media::playerDataFolder();
    // With no data folder, this gives "sqlite:./board.sqlite".
    return "sqlite:" + (folder.empty() ? std::string(".") : folder) + "/board.sqlite";
}

}  // namespace orboard
