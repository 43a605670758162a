// The memory-image container: marker 0xFD, segment word, offset word, length
// word (16 bits each, least significant byte first), then length data bytes.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "media/files/atomic_file.h"
#include "media/files/fresh_high_score.h"
#include "media/files/overlay_lookup.h"
#include "media/media.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

namespace {

constexpr std::size_t HeaderBytes = 7;
constexpr std::uint8_t Marker = 0xFD;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

std::string systemMessage(int error) { return std::strerror(error); }

void chargeFile(std::size_t bytes) { clock::charge(costs::Call + static_cast<double>(bytes) * costs::FileByte); }

// The bytes of the file that a load can use, from its overlay or the disk.
std::string readImageBytes(const std::string& name, const std::string& where) {
    if (const auto overlaid = overlaidContents(name)) {
        if (!*overlaid) fatalError("File not found", where);
        return (*overlaid)->substr(0, MaxMemoryImageBytes);
    }
    errno = 0;
    const File file(std::fopen(name.c_str(), "rb"));
    if (!file) fatalError(errno == ENOENT ? "File not found" : systemMessage(errno), where);
    std::string bytes(MaxMemoryImageBytes, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    if (std::ferror(file.get())) fatalError(systemMessage(errno), where);
    return bytes;
}

}  // namespace

void loadMemoryImage(std::string_view fileName, std::span<std::uint8_t> destination) {
    const std::string name(fileName);
    const std::string where = "loadMemoryImage(" + name + ")";
    const std::string bytes = readImageBytes(name, where);

    // The marker, segment and offset are not checked: only the length counts.
    if (bytes.size() < HeaderBytes) {
        fatalError("Bad file mode", where + ": the file ends inside its " + std::to_string(HeaderBytes) + "-byte header");
    }
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::size_t length = byte(5) | byte(6) << 8;

    // Store what fits in the destination; the rest is dropped. A file that
    // ends early keeps the bytes it held stored.
    const std::size_t held = bytes.size() - HeaderBytes;
    const std::size_t stored = std::min({length, held, destination.size()});
    std::copy_n(bytes.begin() + HeaderBytes, stored, destination.begin());
    if (held < length) {
        fatalError("Bad file mode", where + ": the file holds " + std::to_string(held) + " of its " +
                                        std::to_string(length) + " data bytes");
    }
    chargeFile(HeaderBytes + length);
}

std::string memoryImageBytes(std::span<const std::uint8_t> data, std::uint16_t offsetWord) {
    const auto length = static_cast<std::uint16_t>(data.size());
    const std::array<std::uint8_t, HeaderBytes> header = {
        Marker, 0, 0,  // the segment word means nothing outside the writer's process
        static_cast<std::uint8_t>(offsetWord & 0xFF), static_cast<std::uint8_t>(offsetWord >> 8),
        static_cast<std::uint8_t>(length & 0xFF),     static_cast<std::uint8_t>(length >> 8)};
    std::string image(header.begin(), header.end());
    image.append(data.begin(), data.end());
    return image;
}

void saveMemoryImage(std::string_view fileName, std::span<const std::uint8_t> data, std::uint16_t offsetWord) {
    const std::string name(fileName);
    const std::string where = "saveMemoryImage(" + name + ")";
    if (data.size() > 0xFFFF) fatalError("Illegal function call", where + ": more data than a length word holds");

    const std::string image = memoryImageBytes(data, offsetWord);

    // A failed save leaves the previous file whole (see AtomicFile).
    if (!keepSaveInMemory(name, image)) {
        if (const std::error_code error = writeFileAtomically(name, image)) {
            fatalError(error.value() == ENOSPC ? "Disk full" : systemMessage(error.value()), where);
        }
    }
    chargeFile(HeaderBytes + data.size());
}

}  // namespace media
