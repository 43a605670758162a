// A folder's files as HTTP answers: only regular files inside the folder
// (no "..", no symbolic link that leads out of it), each with the content
// type its name gives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orboard/http_server.h"

namespace orboard {

// The answer for `relative`, a decoded path under `folder` ("" or a path
// that ends in "/" names that folder's index.html); nothing when it names no
// file that may be served.
std::optional<HttpResponse> fileAnswer(const std::filesystem::path& folder, std::string_view relative);

// The file `relative` names under its folder: the folder's index.html for
// "" or a path that ends in "/".
std::string fileName(std::string_view relative);

// The content type of a file by its name; application/octet-stream for a
// name the table does not know.
std::string_view contentTypeOf(std::string_view name);

}  // namespace orboard
