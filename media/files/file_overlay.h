// Files of the current folder stood in for by bytes held in memory: a
// recorded run starts from the high-score file its recording holds, and a
// replay never changes the player's own files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace media {

// From now on, loads of `name` read `contents` instead of the file
// (std::nullopt: as if there were no such file). Saves of `name` replace
// `contents`; with `savesStayInMemory` they leave the disk alone, otherwise
// they also write the file as usual.
void overlayFile(std::string name, std::optional<std::string> contents, bool savesStayInMemory);

// Loads and saves of every file go to the disk again.
void removeFileOverlays();

// What a load of `name` would read now: its overlay, or the file's bytes (at
// most the 7 + 65535 that a load can use); nothing when there is no such
// file or it cannot be read.
std::optional<std::string> contentsForLoad(std::string_view name);

}  // namespace media
