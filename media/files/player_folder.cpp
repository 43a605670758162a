/*
 * Works out the player's Linux folders from environment variables. Data and settings prefer an
 * absolute XDG variable and fall back to a folder under HOME. Pictures must name an existing
 * folder, taken from XDG_PICTURES_DIR or from user-dirs.dirs. Each returns an empty string when
 * nothing usable is found.
 */
#include "media/files/player_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace media {

namespace {

// The variable's value when it is an absolute path.
const char* absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

const char* home() {
    const char* value = std::getenv("HOME");
    // An empty HOME counts as unset.
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, "" when not set.
std::string picturesFromUserDirs() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* homeFolder = std::getenv("HOME");
    if (homeFolder == nullptr) return {};
    const std::string file =
        (config != nullptr && config[0] == '/' ? std::string(config) : std::string(homeFolder) + "/.config") +
        "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        // Only a line that starts with the key and ends with a quote counts, and the first such
        // line decides even when its value is then rejected.
        if (!line.starts_with(key) || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // A leading $HOME is replaced by HOME's value, so "$HOME/Pictures" with HOME=/home/p gives
        // /home/p/Pictures; any other non-absolute value is rejected.
        if (value.starts_with("$HOME")) value = homeFolder + value.substr(5);
        return value.starts_with("/") ? value : std::string{};
    }
    return {};
}

}  // namespace

std::string playerDataFolder() {
    if (const char* data = absoluteFromEnvironment("XDG_DATA_HOME")) return std::string(data) + "/orbit-ranger";
    if (const char* folder = home()) return std::string(folder) + "/.local/share/orbit-ranger";
    return {};
}

std::string playerSettingsFolder() {
    if (const char* config = absoluteFromEnvironment("XDG_CONFIG_HOME")) return std::string(config) + "/orbit-ranger";
    if (const char* folder = home()) return std::string(folder) + "/.config/orbit-ranger";
    return {};
}

std::string playerPicturesFolder() {
    // An environment value is used only when it names an existing folder; otherwise user-dirs.dirs
    // is tried.
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures != nullptr && isFolder(pictures)) {
        return pictures;
    }
    if (const std::string pictures = picturesFromUserDirs(); isFolder(pictures)) return pictures;
    return {};
}

}  // namespace media
