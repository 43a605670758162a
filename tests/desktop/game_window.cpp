/*
 * Test helpers for running the game in a real window. Files are read and written as raw bytes, and
 * temporary folders get unique names. A game folder is filled with copies of the built banks and a
 * fresh high-score file. A check reports the first missing program or tool. GameWindow ties
 * together a virtual X server, an X client and the game's process: the constructor starts the
 * display, start() launches the game with this display's environment, and then waitForWindow,
 * findWindow and xdotool work against that display. start() must come before waitForWindow or
 * game(), because both dereference game_.
 */
#include "game_window.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace desktop_test {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, because the failed stream yields no
    // characters.
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path makeTempDir(const std::string& stem) {
    // mkdtemp overwrites the XXXXXX inside pattern's own buffer, so pattern ends up holding the
    // folder that was actually created.
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// Opening in binary mode with the default truncation replaces any earlier content and keeps the
// bytes exactly as given.
void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

fs::path stageGameFolder(const fs::path& folder, const fs::path& bankDir, const std::string& missing) {
    fs::create_directories(folder);
    for (const char* bank : GameBanks) {
        // The default empty `missing` equals no bank name, so every bank is copied.
        // overwrite_existing lets a folder be staged again.
        if (bank != missing) fs::copy_file(bankDir / bank, folder / bank, fs::copy_options::overwrite_existing);
    }
    writeFile(folder / "orscore.hi", FreshHighScore);
    return folder;
}

std::optional<std::string> missingForWindowTests(const std::string& orsimBin, const std::string& orangerBin,
                                                 const fs::path& bankDir) {
    // Checks run in a fixed order and the first gap is reported; an empty orsimBin counts as not
    // built.
    if (orsimBin.empty() || !fs::exists(orsimBin)) return "orsim is not built";
    if (!fs::exists(orangerBin)) return "oranger is not built";
    for (const char* bank : GameBanks) {
        if (!fs::exists(bankDir / bank)) return std::string(bank) + " is not built";
    }
    if (!inPath("Xvfb") || !inPath("xdotool")) return "Xvfb and xdotool are not installed";
    return std::nullopt;
}

GameWindow::GameWindow(const std::string& screen) : display_(screen) {
    // The client exists only when the server started. Otherwise x_ stays empty, connected() is
    // false, and x() or findWindow() must not be called.
    if (display_.ready()) x_.emplace(display_.name());
}

std::vector<std::string> GameWindow::environment() const {
    return {"DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy"};
}

void GameWindow::start(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                       const std::string& folder, const std::string& output) {
    std::vector<std::string> variables = environment();
    variables.push_back("XDG_CONFIG_HOME=" + folder + "/.config");
    // The caller's extra variables go after the defaults, so they follow DISPLAY, the audio driver
    // and XDG_CONFIG_HOME.
    variables.insert(variables.end(), extra.begin(), extra.end());
    // emplace destroys any game already held before starting the new one.
    game_.emplace(argv, variables, folder, output);
}

std::optional<unsigned long> GameWindow::waitForWindow(std::chrono::milliseconds limit,
                                                        std::chrono::milliseconds poll) {
    // Each round looks for the window first and then waits up to `poll` on the game. For example,
    // a 10 s limit with a 50 ms poll gives about 200 looks, and the loop ends early once waitFor
    // reports that the game has ended.
    for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (const auto window = findWindow()) return window;
        if (game_->waitFor(poll)) break;
    }
    return std::nullopt;
}

std::optional<int> GameWindow::xdotool(const std::vector<std::string>& arguments,
                                       std::chrono::milliseconds limit) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // environment() points xdotool at this server, not at the caller's own DISPLAY.
    return runCommand(argv, environment(), limit);
}

void GameWindow::loseDisplay() {
    // The client lets go before the server dies, so the client is not left on a dead connection.
    x_.reset();
    display_.kill();
}

}  // namespace desktop_test
