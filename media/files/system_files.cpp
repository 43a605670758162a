/*
 * Implements the file operations with POSIX calls, returning each failure as its errno value.
 * replaceFile renames and then fsyncs the destination's folder, so the rename is on disk before
 * success is reported.
 */
#include "media/files/system_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "media/files/utf8_path.h"

namespace media::system_files {

namespace {

// The folder that holds `path`, for forcing the rename to the disk.
std::string folderOf(const std::string& path) {
    const std::string parent = utf8String(utf8Path(path).parent_path());
    // A bare file name has no parent part, so its folder is the current one.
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

int openForWriting(const std::string& path, bool mustBeNew) {
    // New files get mode 0644 and replaced ones 0666, both before the umask; O_CLOEXEC keeps
    // descriptors out of child processes.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : O_TRUNC), mustBeNew ? 0644 : 0666);
}

int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        // errno is cleared so that a write returning 0 without setting it can be told apart and
        // reported as ENOSPC.
        errno = 0;
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return errno == 0 ? ENOSPC : errno;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int syncToDisk(int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; }

int closeFile(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

int replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
    return syncFolder(folderOf(to));
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

}  // namespace media::system_files
