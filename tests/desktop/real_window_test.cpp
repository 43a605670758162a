// The real program in a real window, on a virtual X server: what the window
// shows is compared with the headless runner's picture of the same screen,
// and the close button and the fatal report are tried by hand, as a player
// would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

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

    // Starts the game in `folder` with `options` and `extra` environment
    // variables, and waits for its window.
    unsigned long startGame(const fs::path& folder, const std::vector<std::string>& options = {},
                            const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{ORANGER_BIN};
        argv.insert(argv.end(), options.begin(), options.end());
        desktop_->start(argv, extra, folder.string(), (folder_ / "oranger.out").string());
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

    // Presses `modifier`+`key` and lets go of the modifier first, holding the
    // key on past the keyboard's repeat delay, as a player may.
    void holdAfterModifier(unsigned long window, const std::string& modifier, const std::string& key) {
        ASSERT_EQ(desktop_->xdotool({"windowfocus", "--sync", std::to_string(window)}, 5s), 0);
        ASSERT_EQ(desktop_->xdotool({"keydown", modifier + "+" + key}, 5s), 0);
        ASSERT_EQ(desktop_->xdotool({"keyup", modifier}, 5s), 0);
        std::this_thread::sleep_for(1s);
        ASSERT_EQ(desktop_->xdotool({"keyup", key}, 5s), 0);
    }

    // Waits until the window shows `expected`; on failure the last capture
    // is kept for looking at.
    void expectWindowShows(unsigned long window, const Capture& expected, const std::string& name,
                           std::chrono::seconds limit = 30s) {
        WindowDifference d;
        std::optional<Capture> shot;
        for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
            shot = x().capture(window);
            if (shot && (d = compareWindow(*shot, expected)).same()) return;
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

    // The game's CPU time so far, in seconds.
    double cpuSeconds() {
        std::ifstream stat("/proc/" + std::to_string(game().pid()) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14) ticks += std::stod(field);  // user and system time
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    fs::path folder_;
    std::optional<GameWindow> desktop_;
};

// Keys typed before the intro ends: "x" is the intro's key, a space ends the
// title and the next the level announcement.
constexpr const char* IntoPlay = "at 0 char:x\nat 0 space\nat 0 space\n";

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
    // of them ends the key wait, nor do the repeats of a window key held on
    // once its Alt or Ctrl is let go. Without a window manager the window
    // keeps its size throughout, and the picture must fit it again once
    // fullscreen is left.
    type(window, {"F11", "F11", "alt+Return"});
    holdAfterModifier(window, "alt", "Return");
    holdAfterModifier(window, "ctrl", "Down");
    holdAfterModifier(window, "ctrl", "m");
    expectWindowShows(window, *expected, "announcement-after-toggles");
    x().resize(window, 960, 720);
    expectWindowShows(window, *expected, "announcement-resized-after-toggles");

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


TEST_F(RealWindow, AGamePausedByFocusGoesOnAsIfThePauseHadNotBeen) {
    // Left alone after the announcement, the ship is struck five times in the
    // first waves; the game-over screen then waits for a key. A pause in the
    // middle of a wave must lead to the very same screen.
    const fs::path sim = stage(folder_ / "sim");
    writeFile(sim / "keys", IntoPlay);
    const std::optional<Capture> expected = runnerPicture(sim, {"--keys", (sim / "keys").string(), "--until-time", "200"});
    ASSERT_TRUE(expected.has_value());

    const fs::path run = stage(folder_ / "run");
    const unsigned long window = startGame(run);
    ASSERT_NE(window, 0u);
    type(window, {"x", "space", "space"});
    std::this_thread::sleep_for(25s);

    x().focusNothing();
    std::this_thread::sleep_for(500ms);
    const std::optional<Capture> first = x().capture(window);
    const double cpuBefore = cpuSeconds();
    std::this_thread::sleep_for(10s);
    const double cpu = (cpuSeconds() - cpuBefore) / 10.0;
    const std::optional<Capture> last = x().capture(window);
    ASSERT_TRUE(first.has_value() && last.has_value());
    EXPECT_EQ(first->rgb, last->rgb) << "the picture moved in the pause";
    // The frozen picture is dimmed; only "PAUSE" in the middle is bright.
    int bright = 0, brightOutsideMiddle = 0;
    for (int y = 0; y < last->height; ++y) {
        for (int x = 0; x < last->width; ++x) {
            const std::uint32_t p = last->at(x, y);
            if (((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) < 200 || (p & 0xFF) < 200) continue;
            ++bright;
            if (std::abs(y - last->height / 2) > last->height / 20) ++brightOutsideMiddle;
        }
    }
    EXPECT_GT(bright, 0) << "no PAUSE shown";
    EXPECT_EQ(brightOutsideMiddle, 0) << "the picture is not dimmed";
    std::printf("CPU while paused: %.2f %% of a core\n", cpu * 100);
    RecordProperty("pausedCpuPercent", std::to_string(cpu * 100));
    EXPECT_LT(cpu, 0.05);

    ASSERT_EQ(desktop_->xdotool({"windowfocus", "--sync", std::to_string(window)}, 5s), 0);
    expectWindowShows(window, *expected, "game-over-after-pause", 150s);
}

TEST_F(RealWindow, APadTakesTheGameFromTheTitleToTheFirstShot) {
    // The pad's fire button is a space: the same keys as the runner's.
    const fs::path sim = stage(folder_ / "sim");
    writeFile(sim / "keys", "at 0 space\nat 0 space\n");
    const std::optional<Capture> announcement =
        runnerPicture(sim, {"--keys", (sim / "keys").string(), "--until-time", "30"});
    ASSERT_TRUE(announcement.has_value());

    const fs::path run = stage(folder_ / "run");
    const fs::path pipe = folder_ / "pad";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const unsigned long window = startGame(run, {}, {"ORANGER_VIRTUAL_PAD=" + pipe.string()});
    ASSERT_NE(window, 0u);
    // Pads speak only to the window that has the focus.
    ASSERT_EQ(desktop_->xdotool({"windowfocus", "--sync", std::to_string(window)}, 5s), 0);
    const int pad = open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(pad, 0);
    const auto say = [&](const std::string& line) {
        ASSERT_EQ(write(pad, (line + "\n").data(), line.size() + 1), static_cast<ssize_t>(line.size() + 1));
        std::this_thread::sleep_for(100ms);
    };
    say("plug");
    for (int i = 0; i < 2; ++i) {
        say("press a");
        say("release a");
    }
    expectWindowShows(window, *announcement, "announcement-by-pad");

    say("press a");  // leaves the announcement
    say("release a");
    std::this_thread::sleep_for(1s);
    say("press rightshoulder");  // fires
    // The beams, in the laser's light cyan, rise above the ship.
    bool beamSeen = false;
    for (auto until = std::chrono::steady_clock::now() + 2s; !beamSeen && std::chrono::steady_clock::now() < until;) {
        const std::optional<Capture> shot = x().capture(window);
        if (!shot) continue;
        const Capture screen = unscale(*shot, 320, 200);
        for (int y = 20; y < 150 && !beamSeen; ++y) {
            for (int x = 0; x < 320 && !beamSeen; ++x) beamSeen = sameColour(screen.at(x, y), 0x55FFFF);
        }
    }
    say("release rightshoulder");
    say("unplug");
    close(pad);
    EXPECT_TRUE(beamSeen) << "no shot seen within 2 s of the fire button";
}

TEST_F(RealWindow, LosingTheDisplayEndsTheGameWithOneLineAndAFailure) {
    struct Way {
        const char* name;
        std::function<void(GameWindow&, unsigned long)> lose;
    };
    const Way ways[] = {
        {"the X server ends", [](GameWindow& d, unsigned long) { d.loseDisplay(); }},
        {"the window is killed from outside",
         [](GameWindow& d, unsigned long w) {
             EXPECT_EQ(d.xdotool({"windowkill", std::to_string(w)}, 5s), std::optional<int>(0));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        if (!desktop_->displayReady() || !desktop_->connected()) desktop_.emplace();
        const fs::path run = stage(folder_ / way.name);
        const unsigned long window = startGame(run);
        ASSERT_NE(window, 0u);
        std::this_thread::sleep_for(2s);  // in the intro, sound and all
        // The window as it is now: SDL may have made it anew while it set up
        // its renderer, after the first one was found.
        way.lose(*desktop_, desktop_->findWindow().value_or(window));
        const std::optional<int> status = game().waitFor(5s);
        ASSERT_TRUE(status.has_value()) << "still running 5 s later";
        EXPECT_EQ(*status, 1) << "neither a crash nor success";
        EXPECT_EQ(readFile(folder_ / "oranger.out"), "oranger: the connection to the display was lost\n");
    }
}

TEST_F(RealWindow, RemembersWhatThePlayerChangedButNotTheCommandLine) {
    const fs::path sim = stage(folder_ / "sim");
    writeFile(sim / "keys", "at 0 char:x\nat 0 space\n");
    const std::optional<Capture> expected = runnerPicture(sim, {"--keys", (sim / "keys").string(), "--until-time", "30"});
    ASSERT_TRUE(expected.has_value());
    const fs::path run = stage(folder_ / "run");
    const fs::path settings = run / ".config" / "orbit-ranger" / "settings.ini";
    const fs::path pictures = folder_ / "pictures";
    fs::create_directory(pictures);
    const std::vector<std::string> picturesHere{"XDG_PICTURES_DIR=" + pictures.string()};

    unsigned long window = startGame(run, {"--scale", "2", "--mute"}, picturesHere);
    ASSERT_NE(window, 0u);
    const std::optional<Capture> small = x().capture(window);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->width, 640);
    EXPECT_EQ(small->height, 480);
    type(window, {"x", "space"});
    expectWindowShows(window, *expected, "announcement");
    // Volume down twice and a screenshot: none of them leaves the key wait.
    type(window, {"ctrl+Down", "ctrl+Down", "Print"});
    std::this_thread::sleep_for(500ms);
    expectWindowShows(window, *expected, "announcement-after-window-keys");
    x().requestClose(window);
    ASSERT_EQ(game().waitFor(2s), 0);

    ASSERT_TRUE(fs::exists(settings));
    const std::string remembered = readFile(settings);
    EXPECT_NE(remembered.find("\nvolume = 8\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("\nmute = no\n"), std::string::npos) << "--mute is for its run only";
    EXPECT_NE(remembered.find("\nwindow_width = 0\n"), std::string::npos) << "--scale is for its run only";

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(pictures)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].filename().string().rfind("orbit-ranger-", 0), 0u);
    const std::optional<Capture> shot = readPng(shots[0].string());
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->width, 1280);
    EXPECT_EQ(shot->height, 960);
    const Capture shotScreen = unscale(*shot, 320, 200);
    int differ = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) differ += sameColour(shotScreen.at(x, y), expected->at(x, y)) ? 0 : 1;
    }
    EXPECT_EQ(differ, 0) << "the screenshot is not the game's picture";

    // The next run opens at the remembered volume; a size the player gives
    // the window is remembered when it ends.
    window = startGame(run);
    ASSERT_NE(window, 0u);
    x().resize(window, 800, 600);
    std::this_thread::sleep_for(500ms);
    x().requestClose(window);
    ASSERT_EQ(game().waitFor(2s), 0);
    const std::string resized = readFile(settings);
    EXPECT_NE(resized.find("\nwindow_width = 800\nwindow_height = 600\n"), std::string::npos) << resized;
    window = startGame(run);
    ASSERT_NE(window, 0u);
    const std::optional<Capture> reopened = x().capture(window);
    ASSERT_TRUE(reopened.has_value());
    EXPECT_EQ(reopened->width, 800);
    EXPECT_EQ(reopened->height, 600);
}

}  // namespace
}  // namespace desktop_test
