// The memory-image container: marker 0xFD, segment word, offset word, length
// word (16 bits each, least significant byte first), then length data bytes.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace

void loadMemoryImage(std::string_view fileName, std::span<std::uint8_t> destination) {
    const std::string name(fileName);
    const std::string where = "loadMemoryImage(" + name + ")";
    errno = 0;
    const File file(std::fopen(name.c_str(), "rb"));
    if (!file) fatalError(errno == ENOENT ? "File not found" : systemMessage(errno), where);

    // The marker, segment and offset are not checked: only the length counts.
    std::array<std::uint8_t, HeaderBytes> header{};
    const std::size_t headerRead = std::fread(header.data(), 1, header.size(), file.get());
    if (std::ferror(file.get())) fatalError(systemMessage(errno), where);
    if (headerRead < HeaderBytes) {
        fatalError("Bad file mode", where + ": the file ends inside its " + std::to_string(HeaderBytes) + "-byte header");
    }
    const std::size_t length = header[5] | header[6] << 8;

    // Store what fits in the destination; the rest is read and dropped. A
    // file that ends early keeps the bytes it held stored.
    const std::size_t stored = std::min(length, destination.size());
    std::size_t held = std::fread(destination.data(), 1, stored, file.get());
    std::array<std::uint8_t, 4096> dropped{};
    std::size_t rest = held == stored ? length - stored : 0;
    while (rest > 0) {
        const std::size_t n = std::fread(dropped.data(), 1, std::min(rest, dropped.size()), file.get());
        if (n == 0) break;
        held += n;
        rest -= n;
    }
    if (std::ferror(file.get())) fatalError(systemMessage(errno), where);
    if (held < length) {
        fatalError("Bad file mode", where + ": the file holds " + std::to_string(held) + " of its " +
                                        std::to_string(length) + " data bytes");
    }
    chargeFile(HeaderBytes + length);
}

void saveMemoryImage(std::string_view fileName, std::span<const std::uint8_t> data, std::uint16_t offsetWord) {
    const std::string name(fileName);
    const std::string where = "saveMemoryImage(" + name + ")";
    if (data.size() > 0xFFFF) fatalError("Illegal function call", where + ": more data than a length word holds");

    // The new file is written beside the old one and then renamed over it, so
    // a failed save leaves the previous file whole.
    const std::string temporary = name + ".new";
    const auto length = static_cast<std::uint16_t>(data.size());
    const std::array<std::uint8_t, HeaderBytes> header = {
        Marker, 0, 0,  // the segment word means nothing outside the writer's process
        static_cast<std::uint8_t>(offsetWord & 0xFF), static_cast<std::uint8_t>(offsetWord >> 8),
        static_cast<std::uint8_t>(length & 0xFF),     static_cast<std::uint8_t>(length >> 8)};

    auto fail = [&](int error) {
        std::remove(temporary.c_str());
        fatalError(error == 0 || error == ENOSPC ? "Disk full" : systemMessage(error), where);
    };
    errno = 0;
    File file(std::fopen(temporary.c_str(), "wb"));
    if (!file) fail(errno);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
        std::fwrite(data.data(), 1, data.size(), file.get()) != data.size() || std::fflush(file.get()) != 0) {
        fail(errno);
    }
    if (std::fclose(file.release()) != 0) fail(errno);

    std::error_code renamed;
    std::filesystem::rename(temporary, name, renamed);
    if (renamed) {
        std::remove(temporary.c_str());
        fatalError(renamed.message(), where);
    }
    chargeFile(HeaderBytes + data.size());
}

}  // namespace media
