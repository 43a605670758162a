// The memory-image loader's and saver's side of the file overlays.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace media {

// A memory image's header and the most data its length word can give: no
// load reads further.
inline constexpr std::size_t MaxMemoryImageBytes = 7 + 0xFFFF;

// Nothing when `name` has no overlay; otherwise what it stands in for
// (itself nothing for a missing file).
std::optional<std::optional<std::string>> overlaidContents(std::string_view name);

// Takes a save of `name` into its overlay, if it has one; false when the
// save must still be written to the disk.
bool keepSaveInMemory(std::string_view name, std::string_view contents);

}  // namespace media
