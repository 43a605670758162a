#include "media/files/player_folder.h"

#include <cstdlib>

namespace media {

std::string playerDataFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return std::string(data) + "/orbit-ranger";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/share/orbit-ranger";
    }
    return {};
}

}  // namespace media
