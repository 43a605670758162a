// File names are UTF-8 throughout the programs. std::filesystem takes a
// plain string in the system's narrow encoding, which on Windows is not
// always UTF-8, so paths are made and read through char8_t, the same on
// every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace media {

inline std::filesystem::path utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8String(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace media
