/*
 * Implements the file operations with the C runtime's wide-name calls and MoveFileExW, converting
 * UTF-8 names to UTF-16 and Windows errors to the nearest errno values, with EIO for any other.
 */
#include "media/files/system_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "media/files/windows/wide_text.h"

namespace media::system_files {

namespace {

// The errno value closest to a failed call's Windows error.
int errnoOfLastError() {
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    default: return EIO;
    }
}

}  // namespace

int openForWriting(const std::string& path, bool mustBeNew) {
    // _O_BINARY stops newline translation so the bytes land exactly as given; _O_NOINHERIT keeps
    // the descriptor out of child processes.
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (mustBeNew ? _O_EXCL : _O_TRUNC);
    return ::_wopen(wideText(path).c_str(), flags, _S_IREAD | _S_IWRITE);
}

int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        errno = 0;
        // _write takes an unsigned count and returns an int, so writes go in chunks of at most
        // 2^30 bytes.
        constexpr std::size_t Chunk = 1u << 30;
        const int written = ::_write(descriptor, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), Chunk)));
        if (written <= 0) return errno == 0 ? ENOSPC : errno;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// _commit is FlushFileBuffers on the descriptor's handle.
int syncToDisk(int descriptor) { return ::_commit(descriptor) == 0 ? 0 : errno; }

int closeFile(int descriptor) { return ::_close(descriptor) == 0 ? 0 : errno; }

int replaceFile(const std::string& from, const std::string& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed, in place of a
    // separate folder sync.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    return MoveFileExW(wideText(from).c_str(), wideText(to).c_str(), flags) ? 0 : errnoOfLastError();
}

void removeFile(const std::string& path) { ::_wremove(wideText(path).c_str()); }

}  // namespace media::system_files
