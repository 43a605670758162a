/*
 * Serves a folder's files as HTTP answers. fileAnswer first turns away a path that plainRelative
 * finds unfit, maps "" or a trailing slash to index.html through fileName, and then resolves both
 * the folder and the file with canonical, so links are followed. The file is accepted only when it
 * is a regular file whose resolved path still lies under the resolved folder. readFile then loads
 * its bytes, and contentTypeOf picks the type from the table by the requested name's extension.
 */
#include "orboard/static_files.h"

#include <array>
#include <fstream>
#include <iterator>
#include <utility>

namespace orboard {

namespace {

// Each entry is matched against the whole suffix from the last dot, exactly and case-sensitively,
// so ".HTML" falls to the octet-stream default.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> ContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/vnd.microsoft.icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".keys", "text/plain; charset=utf-8"},
    // The game's banks and its fresh high-score file.
    {".grh", "application/octet-stream"},
    {".hi", "application/octet-stream"},
    {".woff2", "font/woff2"},
}};

// No NUL, no absolute path and no ".." among its parts: the path stays
// under the folder before any link is followed.
bool plainRelative(std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos || relative.starts_with('/')) return false;
    std::size_t start = 0;
    // The "<=" makes the part after the last slash get checked too. For "a/.." the parts are "a"
    // and then "..", which is refused. For "a/" the last part is "", and start then passes the
    // size, which ends the loop.
    while (start <= relative.size()) {
        // find gives npos past the last slash; min clamps that to the end of the text.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), {}};
    // Reaching the end of the file is expected here, so only bad() counts as a failed read.
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace

std::string_view contentTypeOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name without a dot gives an empty extension, which matches no entry.
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    for (const auto& [ending, type] : ContentTypes) {
        if (ending == extension) return type;
    }
    return "application/octet-stream";
}

std::string fileName(std::string_view relative) {
    std::string name(relative);
    if (name.empty() || name.ends_with('/')) name += "index.html";
    return name;
}

std::optional<HttpResponse> fileAnswer(const std::filesystem::path& folder, std::string_view relative) {
    if (!plainRelative(relative)) return std::nullopt;
    const std::string name = fileName(relative);
    std::error_code error;
    // canonical needs an existing path, so a missing folder gives nothing.
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) return std::nullopt;
    // Links are followed, and where they lead must still be in the folder.
    const std::filesystem::path file = std::filesystem::canonical(root / name, error);
    // A folder named without a trailing slash is not a regular file, so it is refused here rather
    // than served as its index.
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const std::filesystem::path inside = file.lexically_relative(root);
    // An empty relative path, or one whose first part is "..", lies outside the root. For example,
    // root /srv/www and file /srv/other/x give "../other/x", which is refused.
    if (inside.empty() || *inside.begin() == "..") return std::nullopt;
    std::optional<std::string> body = readFile(file);
    if (!body) return std::nullopt;
    HttpResponse answer;
    // The type follows the requested name, not the link's target: "app.js" linking to "build.bin"
    // is still sent as text/javascript.
    answer.contentType = contentTypeOf(name);
    answer.body = std::move(*body);
    return answer;
}

}  // namespace orboard
