/*
 * Creates folders and brand-new files through the system_files calls; opening with mustBeNew makes
 * an existing file fail the open before anything is written.
 */
#include "media/files/new_file.h"

#include <cerrno>
#include <filesystem>

#include "media/files/system_files.h"
#include "media/files/utf8_path.h"

namespace media {

std::error_code makeFoldersFor(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(utf8Path(path).parent_path(), error);
    return error;
}

std::error_code writeNewFile(const std::string& path, std::string_view bytes) {
    const int descriptor = system_files::openForWriting(path, true);
    if (descriptor < 0) return {errno, std::generic_category()};
    int error = system_files::writeAll(descriptor, bytes);
    if (error == 0) error = system_files::syncToDisk(descriptor);
    // The close always runs, but its error counts only when writing and syncing succeeded; any
    // failure removes the partly written file.
    if (const int closed = system_files::closeFile(descriptor); error == 0) error = closed;
    if (error != 0) system_files::removeFile(path);
    return {error, std::generic_category()};
}

}  // namespace media
