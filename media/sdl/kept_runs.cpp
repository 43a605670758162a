/*
 * Decides where the desktop writes its next run recording. keptRunsFolder derives the runs folder
 * from the player's data folder. nextKeptRun prunes older .keys and .keys.new files there, then
 * picks a fresh name stamped with the local start time.
 */
#include "media/sdl/kept_runs.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "media/files/player_folder.h"
#include "media/files/utf8_path.h"

namespace media::sdl {

namespace fs = std::filesystem;

std::string keptRunsFolder() {
    const std::string folder = playerDataFolder();
    // An empty data folder stays empty, so callers never get a bare "/runs".
    return folder.empty() ? folder : folder + "/runs";
}

std::string nextKeptRun(const std::string& folder, std::time_t started, std::size_t keep) {
    std::error_code error;
    if (folder.empty() || (fs::create_directories(utf8Path(folder), error), error)) return {};
    // Recordings, whole or left by a crash (".keys.new"), oldest first.
    std::vector<fs::path> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(utf8Path(folder), error)) {
        const std::string name = utf8String(entry.path().filename());
        if (entry.is_regular_file() && (name.ends_with(".keys") || name.ends_with(".keys.new"))) kept.push_back(entry.path());
    }
    // Sorting by path gives age order, because every name begins with its time stamp.
    std::sort(kept.begin(), kept.end());
    // With keep 20 and 25 files, the loop runs while i + 19 < 25, so 6 are removed and 19 are
    // left; keep 0 counts as 1, which removes them all.
    for (std::size_t i = 0; i + std::max<std::size_t>(keep, 1) - 1 < kept.size(); ++i) fs::remove(kept[i], error);

    std::tm local{};
    localtime_r(&started, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Two runs started in the same second get a number.
    std::string path = folder + "/" + stamp + ".keys";
    // The crash leftover name is checked too, so a new run never takes a name whose .new file is
    // still there; a clash gives e.g. "-2.keys".
    for (int n = 2; fs::exists(utf8Path(path), error) || fs::exists(utf8Path(path + ".new"), error); ++n) {
        path = folder + "/" + stamp + "-" + std::to_string(n) + ".keys";
    }
    return path;
}

}  // namespace media::sdl
