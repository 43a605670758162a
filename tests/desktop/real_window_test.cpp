// The real program in a real window, on a virtual X server: what the window
// shows is compared with the headless runner's picture of the same screen,
// and the close button and the fatal report are tried by hand, as a player
// would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_window.h"
#include "process.h"
#include "screen_picture.h"
#include "x11_client.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder to run the game in: the banks (but `missing`) and a fresh
// high-score file.
fs::path stage(const fs::path& folder, const std::string& missing = {}) {
    return stageGameFolder(folder, ORANGER_BANK_DIR, missing);
}

// How far a window's picture is from the runner's: the 4:3 picture is
// sampled at the output pixel nearest each screen pixel's centre; everything
// outside the picture must be black.
struct Difference {
    int pictureMismatches = 0;
    int barMismatches = 0;
    bool same() const { return pictureMismatches == 0 && barMismatches == 0; }
};

Difference compare(const Capture& window, const Capture& expected) {
    const Capture screen = unscale(window, expected.width, expected.height);
    Difference d;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (!sameColour(screen.at(x, y), expected.at(x, y))) ++d.pictureMismatches;
        }
    }
    d.barMismatches = litBarPixels(window);
    return d;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = missingForWindowTests(ORSIM_BIN, ORANGER_BIN, ORANGER_BANK_DIR)) {
            GTEST_SKIP() << *missing;
        }
        char pattern[] = "/tmp/oranger-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        desktop_.emplace();
        ASSERT_TRUE(desktop_->displayReady()) << "Xvfb did not start";
        ASSERT_TRUE(desktop_->connected());
    }

    void TearDown() override {
        desktop_.reset();
        if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
    }

    X11Client& x() { return desktop_->x(); }
    Process& game() { return desktop_->game(); }

    // Starts the game in `folder` and waits for its window.
    unsigned long startGame(const fs::path& folder) {
        desktop_->start({ORANGER_BIN}, {}, folder.string(), (folder_ / "oranger.out").string());
        if (const auto window = desktop_->waitForWindow(10s, 50ms)) return *window;
        ADD_FAILURE() << "no window appeared";
        return 0;
    }

    void type(unsigned long window, const std::vector<std::string>& keys) {
        ASSERT_EQ(desktop_->xdotool({"windowfocus", "--sync", std::to_string(window)}, 5s), 0);
        std::vector<std::string> arguments{"key", "--delay", "50"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        ASSERT_EQ(desktop_->xdotool(arguments, 5s), 0);
    }

    // Waits until the window shows `expected`; on failure the last capture
    // is kept for looking at.
    void expectWindowShows(unsigned long window, const Capture& expected, const std::string& name) {
        Difference d;
        std::optional<Capture> shot;
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            shot = x().capture(window);
            if (shot && (d = compare(*shot, expected)).same()) return;
            std::this_thread::sleep_for(200ms);
        }
        ASSERT_TRUE(shot.has_value()) << "the window could not be captured";
        const std::string kept = (folder_ / (name + ".ppm")).string();
        writePpm(*shot, kept);
        ADD_FAILURE() << name << ": " << d.pictureMismatches << " screen pixels differ, " << d.barMismatches
                      << " bar pixels are not black (window " << shot->width << "x" << shot->height
                      << ", capture kept in " << kept << ")";
    }

    // The headless runner's picture of the screen where its run in `folder`
    // with `options` stops.
    std::optional<Capture> runnerPicture(const fs::path& folder, std::vector<std::string> options) {
        const std::string png = (folder / "runner.png").string();
        std::vector<std::string> argv{ORSIM_BIN, "--data", folder.string(), "--dump-png", png};
        argv.insert(argv.end(), options.begin(), options.end());
        if (runCommand(argv, {}, 60s, (folder / "runner.out").string()) != 0) return {};
        return readPng(png);
    }

    fs::path folder_;
    std::optional<GameWindow> desktop_;
};

TEST_F(RealWindow, ShowsTheFirstLevelAnnouncementAsTheRunnerDrawsItAndClosesAtOnce) {
    // Two keys typed during the intro: the first is the intro's key, the
    // second ends the title at once; the announcement then waits for a key.
    const fs::path sim = stage(folder_ / "sim");
    writeFile(sim / "keys", "at 0 char:x\nat 0 space\n");
    const std::optional<Capture> expected = runnerPicture(sim, {"--keys", (sim / "keys").string(), "--until-time", "30"});
    ASSERT_TRUE(expected.has_value());

    const fs::path run = stage(folder_ / "run");
    const unsigned long window = startGame(run);
    ASSERT_NE(window, 0u);
    type(window, {"x", "space"});
    expectWindowShows(window, *expected, "announcement");

    // Another shape: the picture stays 4:3 between black bars.
    x().resize(window, 1100, 700);
    expectWindowShows(window, *expected, "announcement-resized");

    // The fullscreen toggles, each pressed twice, belong to the window: none
    // of them ends the key wait. (Without a window manager the X window keeps
    // its size, so a resize brings the window's idea of it back.)
    type(window, {"F11", "F11", "alt+Return", "alt+Return"});
    std::this_thread::sleep_for(1s);
    x().resize(window, 960, 720);
    expectWindowShows(window, *expected, "announcement-after-toggles");

    const auto closedAt = std::chrono::steady_clock::now();
    x().requestClose(window);
    const std::optional<int> status = game().waitFor(1s);
    ASSERT_TRUE(status.has_value()) << "still running a second after the close";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, 1s);
    EXPECT_EQ(readFile(run / "orscore.hi"), FreshHighScore);
}

TEST_F(RealWindow, ClosingDuringTheTitleTuneEndsAtOnce) {
    const fs::path run = stage(folder_ / "run");
    const unsigned long window = startGame(run);
    ASSERT_NE(window, 0u);
    // The intro takes some 4.5 s; then the tune plays for half a minute.
    std::this_thread::sleep_for(7s);
    ASSERT_FALSE(game().waitFor(0ms).has_value()) << "ended before the close";
    x().requestClose(window);
    const std::optional<int> status = game().waitFor(1s);
    ASSERT_TRUE(status.has_value()) << "still running a second after the close";
    EXPECT_EQ(*status, 0);
}

TEST_F(RealWindow, FatalReportIsShownAndWaitsForAKeyThenEndsWithStatusOne) {
    // Without the blast bank the intro stops with "File not found" at its
    // first load.
    const std::optional<Capture> expected = runnerPicture(stage(folder_ / "sim", "expld.grh"), {});
    ASSERT_TRUE(expected.has_value());

    const fs::path run = stage(folder_ / "run", "expld.grh");
    const unsigned long window = startGame(run);
    ASSERT_NE(window, 0u);
    expectWindowShows(window, *expected, "fatal-report");
    EXPECT_FALSE(game().waitFor(1s).has_value()) << "the report must wait for a key";
    type(window, {"Return"});
    const std::optional<int> status = game().waitFor(2s);
    ASSERT_TRUE(status.has_value()) << "still running after the key";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(readFile(folder_ / "oranger.out").find("File not found"), std::string::npos);
}

}  // namespace
}  // namespace desktop_test
