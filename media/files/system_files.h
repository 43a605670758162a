// The few file operations that differ between Linux and Windows, for the
// files facility's own use: descriptors of the C runtime, errno values for
// failures, names in UTF-8. Linux: POSIX calls; Windows: the C runtime's
// wide-name calls and MoveFileExW.
#pragma once

#include <string>
#include <string_view>

namespace media::system_files {

// A descriptor open for writing, emptied; only when no file of that name
// exists if `mustBeNew`. -1 with errno set on failure.
int openForWriting(const std::string& path, bool mustBeNew);

// Writes all of `bytes`: 0, or the errno of the failure (ENOSPC when the
// system takes no more without saying why).
int writeAll(int descriptor, std::string_view bytes);

// Forces the file's contents to the disk: 0 or an errno value.
int syncToDisk(int descriptor);

// 0 or an errno value.
int closeFile(int descriptor);

// Puts `from` in the place of `to` in one step and makes the change durable
// (Linux: the folder is forced to the disk; Windows: the move is written
// through). 0 or an errno value.
int replaceFile(const std::string& from, const std::string& to);

void removeFile(const std::string& path);

}  // namespace media::system_files
