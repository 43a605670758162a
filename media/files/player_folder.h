// The player's own folder of the game's data, as the desktop's conventions
// place it: $XDG_DATA_HOME/orbit-ranger, or ~/.local/share/orbit-ranger.
// The launcher runs the game there; the desktop keeps its last runs and the
// board its default database below it.
#pragma once

#include <string>

namespace media {

// Empty when neither XDG_DATA_HOME (which counts only as an absolute path)
// nor HOME says where the player's data lives.
std::string playerDataFolder();

}  // namespace media
