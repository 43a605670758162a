#include "media/files/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace media {

namespace {

// The folder that holds `path`, for forcing the rename to the disk.
std::string folderOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

int syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder at all; the rename stands.
    if (error == EINVAL || error == ENOTSUP) error = 0;
    return error;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".new") {
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) error_ = std::error_code(errno, std::generic_category());
}

AtomicFile::~AtomicFile() {
    // Still open: never committed, so the previous version stays.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        std::remove(temporary_.c_str());
    }
}

void AtomicFile::fail(int error) {
    // A short write that reports no error means the disk is full.
    error_ = std::error_code(error == 0 ? ENOSPC : error, std::generic_category());
}

bool AtomicFile::write(std::string_view bytes) {
    if (error_ || committed_) return false;
    while (!bytes.empty()) {
        errno = 0;
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            fail(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool AtomicFile::commit() {
    if (error_ || committed_) return false;
    if (::fsync(descriptor_) != 0) {
        fail(errno);
        return false;
    }
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        fail(errno);
        std::remove(temporary_.c_str());
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        fail(errno);
        std::remove(temporary_.c_str());
        return false;
    }
    committed_ = true;
    if (const int error = syncFolder(folderOf(path_)); error != 0) {
        fail(error);
        return false;
    }
    return true;
}

std::error_code writeFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
    return file.error();
}

}  // namespace media
