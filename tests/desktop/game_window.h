// The game in a real window, for the tests that play it on a virtual X
// server: game folders staged from the built banks, and a GameWindow that
// holds the server, a client looking at it and the game's process.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "virtual_display.h"
#include "x11_client.h"

namespace desktop_test {

// The title of the game's window.
inline const std::string GameTitle = "Orbit Ranger";
// The banks a game folder holds.
inline constexpr const char* GameBanks[] = {"ship.grh", "alien.grh", "expld.grh", "orh0.grh", "orh1.grh"};
// A high-score file with a high score of 0.
inline const std::string FreshHighScore("\xFD\x00\x00\x36\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 17);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// A new, empty folder in the temporary folder named `stem`-XXXXXX; empty when
// none can be made.
std::filesystem::path makeTempDir(const std::string& stem);

// A folder to run the game in: the banks from `bankDir` (but `missing`) and
// a fresh high-score file.
std::filesystem::path stageGameFolder(const std::filesystem::path& folder, const std::filesystem::path& bankDir,
                                      const std::string& missing = {});

// Why the game cannot be compared with the headless runner in a window
// here (the runner, the game or a bank not built; Xvfb or xdotool not
// installed), or nothing when it can.
std::optional<std::string> missingForWindowTests(const std::string& orsimBin, const std::string& orangerBin,
                                                 const std::filesystem::path& bankDir);

// A virtual X server with a client connected to it, and the game started on
// it. Everything stops when the object goes: the game first, then the
// client, then the server.
class GameWindow {
public:
    // `screen` is the server's WIDTHxHEIGHTxDEPTH.
    explicit GameWindow(const std::string& screen = "1280x1024x24");

    bool displayReady() const { return display_.ready(); }
    bool connected() const { return x_.has_value() && x_->connected(); }

    // DISPLAY for the server, and no sound device.
    std::vector<std::string> environment() const;

    // Starts `argv` in `folder` with environment() and `extra` set; its
    // output goes to `output`. Its settings live in `folder`/.config unless
    // `extra` names another XDG_CONFIG_HOME.
    void start(const std::vector<std::string>& argv, const std::vector<std::string>& extra, const std::string& folder,
               const std::string& output);

    // The game's window once it has appeared within `limit`, looked for
    // every `poll`; nothing when the game ended first or time ran out.
    std::optional<unsigned long> waitForWindow(std::chrono::milliseconds limit, std::chrono::milliseconds poll);
    // The game's window as it is now.
    std::optional<unsigned long> findWindow() { return x_->findWindow(GameTitle); }

    // Runs xdotool with `arguments` on this display; its exit status.
    std::optional<int> xdotool(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) const;

    // The X server goes away under the game: the client lets go, then the
    // server is killed.
    void loseDisplay();

    X11Client& x() { return *x_; }
    Process& game() { return *game_; }

private:
    VirtualDisplay display_;
    std::optional<X11Client> x_;
    std::optional<Process> game_;
};

}  // namespace desktop_test
