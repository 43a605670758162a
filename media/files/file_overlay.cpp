#include "media/files/file_overlay.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "media/files/overlay_lookup.h"

namespace media {

namespace {

struct Overlay {
    std::optional<std::string> contents;
    bool savesStayInMemory = false;
};

std::mutex overlaysMutex;
// std::less<> lets string_view names be looked up without building a std::string.
std::map<std::string, Overlay, std::less<>> overlays;

}  // namespace

void overlayFile(std::string name, std::optional<std::string> contents, bool savesStayInMemory) {
    std::lock_guard lock(overlaysMutex);
    overlays[std::move(name)] = Overlay{std::move(contents), savesStayInMemory};
}

void removeFileOverlays() {
    std::lock_guard lock(overlaysMutex);
    overlays.clear();
}

std::optional<std::optional<std::string>> overlaidContents(std::string_view name) {
    std::lock_guard lock(overlaysMutex);
    const auto found = overlays.find(name);
    if (found == overlays.end()) return std::nullopt;
    return found->second.contents;
}

std::optional<std::string> contentsForLoad(std::string_view name) {
    if (auto overlaid = overlaidContents(name)) return std::move(*overlaid);
    std::FILE* file = std::fopen(std::string(name).c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    // At most MaxMemoryImageBytes are read, so a longer file is cut there; the buffer then shrinks
    // to the count fread returned.
    std::string bytes(MaxMemoryImageBytes, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

bool keepSaveInMemory(std::string_view name, std::string_view contents) {
    std::lock_guard lock(overlaysMutex);
    const auto found = overlays.find(name);
    if (found == overlays.end()) return false;
    // Later loads in the run see the save, wherever it goes.
    found->second.contents = std::string(contents);
    return found->second.savesStayInMemory;
}

}  // namespace media
