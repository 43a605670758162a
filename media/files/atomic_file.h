// Files that replace their previous version whole or not at all: written
// beside the final name, forced to the disk, renamed over it, and the folder
// forced to the disk too, so that a power cut at any moment leaves either the
// old file or the new one complete. Every file the programs write goes
// through here: the high score, the settings, recordings.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace media {

// One file being written. The bytes go to a temporary file (the path with
// ".new" appended) until commit() puts it in place; a file dropped without
// commit() leaves the previous version and removes its temporary.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The first failure so far: creating the temporary, a write, or the
    // commit. Once set, later calls do nothing.
    std::error_code error() const { return error_; }
    const std::string& path() const { return path_; }

    // Appends `bytes`; they reach the system at once (no buffering here), so
    // a crash of the program loses none of them.
    bool write(std::string_view bytes);

    // Forces the file to the disk, renames it over the path and forces the
    // folder to the disk. True when all of it worked.
    bool commit();

private:
    void fail(int error);

    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
    std::error_code error_;
};

// Writes `bytes` as the whole file `path` through an AtomicFile.
std::error_code writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace media
