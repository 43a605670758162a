/*
 * Prepares the program's start on Windows: it attaches to a console, picks and enters the folder
 * the game works in, and shows failures in a message box. enterGameFolder() first makes the record
 * and replay paths absolute, since it later changes the current directory. It uses the program's
 * own folder when a file can be made there; otherwise it uses the player data folder and copies
 * every .grh file into it. It then writes the high-score file unless one already exists and enters
 * the folder. Success returns an empty string; each failure returns a sentence that names the
 * folder, which tellThePlayer() can show.
 */
#include "media/sdl/desktop_system.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "media/files/fresh_high_score.h"
#include "media/files/new_file.h"
#include "media/files/player_folder.h"
#include "media/files/utf8_path.h"
#include "media/files/windows/wide_text.h"

namespace media::sdl {

namespace {

namespace fs = std::filesystem;

fs::path programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // The call returns the buffer size when the path was cut short, so the buffer doubles
        // until the length fits, e.g. 260 to 520.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A failed call yields an empty path, which enterGameFolder() reports as an error.
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return fs::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// Whether a file can be made in `folder` (a read-only or protected folder,
// such as one under Program Files, refuses).
bool writable(const fs::path& folder) {
    // The process ID in the name keeps two running copies from using the same probe file.
    const fs::path probe = folder / (L".write-test-" + std::to_wstring(GetCurrentProcessId()));
    // CREATE_NEW fails if the file already exists, and delete-on-close removes the probe when the
    // handle closes.
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::string absolute(const std::string& path) {
    // An empty path means the option was not given, so it stays empty.
    if (path.empty()) return path;
    std::error_code error;
    const fs::path full = fs::absolute(utf8Path(path), error);
    // If it cannot be made absolute, the path is kept as given.
    return error ? path : utf8String(full);
}

std::string failure(const std::string& what, const fs::path& folder) { return what + " " + utf8String(folder); }

}  // namespace

void useStartingConsole() {
    // Streams already redirected (to a file or a pipe) stay as they are.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // Only streams with no usable handle are pointed at the console.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN) std::freopen("CONOUT$", "w", stdout);
    if (GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN) std::freopen("CONOUT$", "w", stderr);
    // Output is written as UTF-8, so the console is told to show it as such.
    SetConsoleOutputCP(CP_UTF8);
}

std::string enterGameFolder(DesktopOptions& options) {
    // Done before the directory changes, so relative paths still refer to the folder the program
    // started in.
    options.recordPath = absolute(options.recordPath);
    options.replayPath = absolute(options.replayPath);

    const fs::path installed = programFolder();
    if (installed.empty()) return "cannot find the program's own folder";
    fs::path folder = installed;
    if (!writable(installed)) {
        folder = utf8Path(playerDataFolder());
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return failure("cannot create the game folder", folder);
        // The banks (every .grh file beside the program) afresh on every
        // start, so that a newer version is used.
        for (const fs::directory_entry& entry : fs::directory_iterator(installed, error)) {
            if (entry.path().extension() != L".grh") continue;
            // FALSE lets an existing copy be overwritten.
            if (!CopyFileW(entry.path().c_str(), (folder / entry.path().filename()).c_str(), FALSE)) {
                return failure("cannot copy the pictures into", folder);
            }
        }
        if (error) return failure("cannot copy the pictures into", folder);
    }
    const std::error_code written = writeNewFile(utf8String(folder / FreshHighScoreFileName),
                                                 memoryImageBytes(FreshHighScorePayload, FreshHighScoreOffsetWord));
    // An existing high-score file is kept, so a player's scores survive a restart.
    if (written && written != std::errc::file_exists) return failure("cannot write the high-score file in", folder);
    // Last step, so any earlier failure leaves the current directory unchanged.
    if (!SetCurrentDirectoryW(folder.c_str())) return failure("cannot enter the game folder", folder);
    return {};
}

void tellThePlayer(std::string_view sentence) {
    MessageBoxW(nullptr, wideText(sentence).c_str(), L"Orbit Ranger", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace media::sdl
