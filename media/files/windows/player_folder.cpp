/*
 * Finds the player's folders through the shell's known-folder paths, converted to UTF-8; data and
 * settings add an "Orbit Ranger" subfolder, and a folder Windows does not give stays empty.
 */
#include "media/files/player_folder.h"

#include <shlobj.h>
#include <windows.h>

#include "media/files/windows/wide_text.h"

namespace media {

namespace {

// A known folder of the user's ("" when Windows has none), in UTF-8.
std::string knownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) folder = utf8Text(path);
    // The returned path is freed whether or not the lookup succeeded.
    CoTaskMemFree(path);
    return folder;
}

std::string gameFolderIn(const KNOWNFOLDERID& id) {
    const std::string folder = knownFolder(id);
    return folder.empty() ? folder : folder + "\\Orbit Ranger";
}

}  // namespace

std::string playerDataFolder() { return gameFolderIn(FOLDERID_LocalAppData); }

std::string playerSettingsFolder() { return gameFolderIn(FOLDERID_RoamingAppData); }

std::string playerPicturesFolder() { return knownFolder(FOLDERID_Pictures); }

}  // namespace media
