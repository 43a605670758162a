// The memory-image container: loads of good, short, long and wrongly marked
// files, and saves that replace the previous file only when they succeed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/files/file_overlay.h"
#include "media/media.h"
#include "test_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class MemoryImages : public ::testing::Test {
protected:
    // Each test gets its own folder under the temporary directory, named from the random seed and
    // the test name, and emptied before use so files left by an earlier run cannot leak in.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("media-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // Overlays are dropped as well, so no test's overlays reach the next test.
        media::removeFileOverlays();
        fs::remove_all(folder_);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Creates or truncates the file and writes the bytes unchanged, in binary mode.
    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Reads the whole file; a missing file gives an empty vector.
    Bytes read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
};

const Bytes Payload = {0x2C, 0x01, 5, 0, 100, 0, 20, 0, 60, 0};  // high score 300, lives 5, ...

// A 7-byte header and then the data: byte 0 is the marker, and bytes 5 and 6 give the stated
// length low byte first. A non-negative length replaces the stated length without changing how
// many data bytes follow, so a file can claim more data than it holds; length 14 over ten bytes
// writes 14, 0.
Bytes imageOf(const Bytes& data, std::uint8_t marker = 0xFD, int length = -1) {
    const int n = length < 0 ? static_cast<int>(data.size()) : length;
    Bytes bytes(7 + data.size());
    const std::uint8_t header[7] = {marker, 0x12, 0x34, 0x68, 0xA9, static_cast<std::uint8_t>(n & 0xFF),
                                    static_cast<std::uint8_t>(n >> 8)};
    std::copy(header, header + 7, bytes.begin());
    std::copy(data.begin(), data.end(), bytes.begin() + 7);
    return bytes;
}

struct LoadCase {
    const char* name;
    Bytes file;
    std::string reason;  // how the run ends
    Bytes stored;        // the 12-byte destination afterwards (10 bytes given, 2 guard bytes)
};

TEST_F(MemoryImages, LoadStoresTheDataOrStopsWithTheRightMessage) {
    // The destination is 12 bytes of 0xEE, but only the first 10 are passed to the load, so the
    // last two show any write past the span.
    const Bytes none(12, 0xEE);
    Bytes four = none;
    std::copy(Payload.begin(), Payload.begin() + 4, four.begin());
    Bytes all = none;
    std::copy(Payload.begin(), Payload.end(), all.begin());
    // The same image followed by five more bytes that are not part of the data.
    Bytes extra = imageOf(Payload);
    extra.insert(extra.end(), {1, 2, 3, 4, 5});
    Bytes longer = Payload;
    longer.insert(longer.end(), {7, 7, 7, 7});

    const std::vector<LoadCase> cases = {
        {"a file as the game writes it", imageOf(Payload), "returned", all},
        {"another marker byte", imageOf(Payload, 0x00), "returned", all},
        {"bytes after the data are ignored", extra, "returned", all},
        {"more data than the destination holds", imageOf(longer), "returned", all},
        {"an empty file", {}, "fatal: Bad file mode", none},
        {"a 6-byte file", {0xFD, 0, 0, 0, 0, 10}, "fatal: Bad file mode", none},
        {"4 of 10 data bytes", imageOf(Bytes(Payload.begin(), Payload.begin() + 4), 0xFD, 10), "fatal: Bad file mode", four},
        {"data short beyond the destination", imageOf(Payload, 0xFD, 14), "fatal: Bad file mode", all},
    };
    for (const auto& c : cases) {
        write("orscore.hi", c.file);
        Bytes destination(12, 0xEE);
        // run turns a fatal stop inside the load into the returned reason, so each case can check
        // both the message and what was stored before the stop.
        const auto end = mediatest::run([&] {
            media::loadMemoryImage(path("orscore.hi"), std::span(destination).first(10));
        });
        EXPECT_EQ(end.reason, c.reason) << c.name;
        EXPECT_EQ(destination, c.stored) << c.name;
    }
}

TEST_F(MemoryImages, AMissingFileIsNotFound) {
    const auto end = mediatest::run([&] {
        Bytes destination(10);
        media::loadMemoryImage(path("orscore.hi"), destination);
    });
    EXPECT_EQ(end.reason, "fatal: File not found");
}

// The i*7+1 pattern gives neighbouring bytes different values, so equal() shows that the store
// holds the file's bytes from its first byte on.
TEST_F(MemoryImages, ABankLongerThanTheStoreStopsAtFrame26) {
    // 9 frames into the blast bank, which holds 8: the last frame's bytes
    // are read and dropped, and the bytes of frame 26 are the file's.
    Bytes data(9 * 1604);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    write("expld.grh", imageOf(data));
    const auto end = mediatest::run([&] { media::loadMemoryImage(path("expld.grh"), media::frameStoreFrom(19)); });
    EXPECT_EQ(end.reason, "returned");
    const auto store = media::frameStoreFrom(19);
    EXPECT_TRUE(std::equal(store.begin(), store.end(), data.begin()));
}

TEST_F(MemoryImages, SaveWritesExactlyTheHeaderAndTheData) {
    write("orscore.hi", Bytes(100, 0x55));  // a longer file before
    // The previous file is 100 bytes long, so an exact 17-byte result also shows that the file is
    // replaced and not overwritten in place; the length bytes 10, 0 give the payload size.
    const auto end = mediatest::run([&] { media::saveMemoryImage(path("orscore.hi"), Payload, 43368); });
    EXPECT_EQ(end.reason, "returned");
    const Bytes expected = {0xFD, 0, 0, 0x68, 0xA9, 10, 0, 0x2C, 0x01, 5, 0, 100, 0, 20, 0, 60, 0};
    EXPECT_EQ(read("orscore.hi"), expected);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

    // And it loads back.
    Bytes loaded(10);
    // The saved image loads back into the same ten bytes.
    mediatest::run([&] { media::loadMemoryImage(path("orscore.hi"), loaded); });
    EXPECT_EQ(loaded, Payload);
}

TEST_F(MemoryImages, AFailedSaveLeavesThePreviousFileWhole) {
    const Bytes previous = imageOf({0x10, 0, 1, 0, 2, 0, 3, 0, 4, 0});
    struct Case {
        const char* name;
        std::function<void(const std::string& temporary)> obstruct;
        std::string reason;
    };
    const std::vector<Case> cases = {
        // Writes to /dev/full fail with "no space left on device".
        {"the disk is full", [](const std::string& t) { fs::create_symlink("/dev/full", t); }, "fatal: Disk full"},
        {"the file cannot be created", [](const std::string& t) { fs::create_directory(t); }, "fatal: Is a directory"},
    };
    for (const auto& c : cases) {
        // Before each case the folder is reset to hold only the previous file, so what the earlier
        // case left behind does not change this one.
        write("orscore.hi", previous);
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename() != "orscore.hi") fs::remove_all(entry.path());
        }
        // The save writes beside the target before it replaces it.
        c.obstruct(path("orscore.hi.new"));
        // With the temporary path blocked, either by a link to /dev/full or by a directory of that
        // name, the save ends fatal and the target keeps its previous bytes.
        const auto end = mediatest::run([&] { media::saveMemoryImage(path("orscore.hi"), Payload, 43368); });
        EXPECT_EQ(end.reason, c.reason) << c.name;
        EXPECT_EQ(read("orscore.hi"), previous) << c.name;
    }
}

TEST_F(MemoryImages, AnOverlayStandsInForTheFileOnTheDisk) {
    const Bytes onDisk = imageOf({0x10, 0, 1, 0, 2, 0, 3, 0, 4, 0});
    const Bytes inMemory = imageOf({0x20, 0, 1, 0, 2, 0, 3, 0, 4, 0});
    const auto asText = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
    Bytes saved = {0xFD, 0, 0, 0x68, 0xA9, 10, 0};  // as the save below writes it
    saved.insert(saved.end(), Payload.begin(), Payload.end());
    const std::string name = path("orscore.hi");
    // Gives back an empty vector when the load does not return, so a fatal stop shows up as a
    // mismatch in the comparison.
    const auto loaded = [&] {
        Bytes payload(10);
        const auto end = mediatest::run([&] { media::loadMemoryImage(name, payload); });
        return end.reason == "returned" ? payload : Bytes{};
    };

    // Saves kept in memory: the disk never changes, later loads see the save.
    write("orscore.hi", onDisk);
    // With true, loads read the overlay contents and saves change only the overlay, which the
    // following read of the disk and the load after it confirm.
    media::overlayFile(name, asText(inMemory), true);
    EXPECT_EQ(loaded(), Bytes(inMemory.begin() + 7, inMemory.end()));
    mediatest::run([&] { media::saveMemoryImage(name, Payload, 43368); });
    EXPECT_EQ(read("orscore.hi"), onDisk);
    EXPECT_EQ(loaded(), Payload);
    // contentsForLoad gives the overlay's current contents: the whole saved image, header
    // included.
    EXPECT_EQ(media::contentsForLoad(name), std::optional<std::string>(asText(saved)));

    // Saves to the disk as well: loads come from memory until a save, then
    // see what it wrote.
    write("orscore.hi", onDisk);
    // With false, loads read the overlay until a save, and the save also writes the image to the
    // disk.
    media::overlayFile(name, asText(inMemory), false);
    EXPECT_EQ(loaded(), Bytes(inMemory.begin() + 7, inMemory.end()));
    mediatest::run([&] { media::saveMemoryImage(name, Payload, 43368); });
    EXPECT_EQ(read("orscore.hi"), saved);
    EXPECT_EQ(loaded(), Payload);

    // A missing file stays missing, whatever the disk holds.
    media::overlayFile(name, std::nullopt, true);
    Bytes payload(10);
    EXPECT_EQ(mediatest::run([&] { media::loadMemoryImage(name, payload); }).reason, "fatal: File not found");
    EXPECT_EQ(media::contentsForLoad(name), std::nullopt);

    media::removeFileOverlays();
    // Without overlays, loads read the disk again, which the earlier save to the disk left holding
    // the payload.
    EXPECT_EQ(loaded(), Bytes(Payload.begin(), Payload.end()));
}

}  // namespace
