// Files written once under a name of their own (screenshots): created only
// when no file of that name exists, written whole and forced to the disk, or
// removed again.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace media {

// Makes every missing folder on the way to `path`'s own folder.
std::error_code makeFoldersFor(const std::string& path);

// Creates `path` with `bytes` as its contents; std::errc::file_exists when a
// file of that name is already there (it is left alone).
std::error_code writeNewFile(const std::string& path, std::string_view bytes);

}  // namespace media
