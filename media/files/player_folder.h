// The player's own folders, as the system's conventions place them.
//   Linux: data in $XDG_DATA_HOME/orbit-ranger or ~/.local/share/orbit-ranger,
//          settings in $XDG_CONFIG_HOME/orbit-ranger or ~/.config/orbit-ranger,
//          pictures in $XDG_PICTURES_DIR or the desktop's user-dirs.dirs.
//   Windows: data in %LOCALAPPDATA%\Orbit Ranger, settings in
//          %APPDATA%\Orbit Ranger, pictures in the user's Pictures folder.
// The launcher runs the game in the data folder; the desktop keeps its last
// runs and the board its default database below it.
#pragma once

#include <string>

namespace media {

// Empty when the environment does not say where the player's data lives
// (Linux: neither XDG_DATA_HOME, which counts only as an absolute path, nor
// HOME).
std::string playerDataFolder();

// Empty when the environment does not say where settings live.
std::string playerSettingsFolder();

// An existing folder for the player's pictures; empty when there is none.
std::string playerPicturesFolder();

}  // namespace media
