#include "media/files/atomic_file.h"

#include <cerrno>

#include "media/files/system_files.h"

namespace media {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".new") {
    descriptor_ = system_files::openForWriting(temporary_, false);
    if (descriptor_ < 0) error_ = std::error_code(errno, std::generic_category());
}

AtomicFile::~AtomicFile() {
    // Still open: never committed, so the previous version stays.
    if (descriptor_ >= 0) {
        system_files::closeFile(descriptor_);
        system_files::removeFile(temporary_);
    }
}

void AtomicFile::fail(int error) {
    // A short write that reports no error means the disk is full.
    error_ = std::error_code(error == 0 ? ENOSPC : error, std::generic_category());
}

bool AtomicFile::write(std::string_view bytes) {
    if (error_ || committed_) return false;
    if (const int error = system_files::writeAll(descriptor_, bytes); error != 0) {
        fail(error);
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (error_ || committed_) return false;
    if (const int error = system_files::syncToDisk(descriptor_); error != 0) {
        fail(error);
        return false;
    }
    const int closed = system_files::closeFile(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        fail(closed);
        system_files::removeFile(temporary_);
        return false;
    }
    if (const int error = system_files::replaceFile(temporary_, path_); error != 0) {
        // The rename itself failed while the temporary is still there, or
        // the rename stands but could not be forced to the disk.
        fail(error);
        system_files::removeFile(temporary_);
        return false;
    }
    committed_ = true;
    return true;
}

std::error_code writeFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
    return file.error();
}

}  // namespace media
