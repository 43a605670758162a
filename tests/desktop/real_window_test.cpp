// The real program in a real window, on a virtual X server: what the window
// shows is compared with the headless runner's picture of the same screen,
// and the close button and the fatal report are tried by hand, as a player
// would.
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "x11_client.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Title = "Orbit Ranger";
const char* const Banks[] = {"ship.grh", "alien.grh", "expld.grh", "orh0.grh", "orh1.grh"};

// A high-score file with a high score of 0.
const std::string FreshHighScore("\xFD\x00\x00\x36\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 17);

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

std::optional<Picture> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) == 0) return {};
    return p;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder to run the game in: the banks (but `missing`) and a fresh
// high-score file.
fs::path stage(const fs::path& folder, const std::string& missing = {}) {
    fs::create_directories(folder);
    for (const char* bank : Banks) {
        if (bank != missing) {
            fs::copy_file(fs::path(ORANGER_BANK_DIR) / bank, folder / bank, fs::copy_options::overwrite_existing);
        }
    }
    writeFile(folder / "orscore.hi", FreshHighScore);
    return folder;
}

// How far a window's picture is from the runner's: the 4:3 picture is
// sampled at the output pixel nearest each screen pixel's centre; everything
// outside the picture must be black.
struct Difference {
    int pictureMismatches = 0;
    int barMismatches = 0;
    bool same() const { return pictureMismatches == 0 && barMismatches == 0; }
};

bool close(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 2) return false;
    }
    return true;
}

Difference compare(const Capture& window, const Picture& expected) {
    int pw = 0, ph = 0;
    if (window.width * 3 >= window.height * 4) {
        ph = window.height;
        pw = static_cast<int>(ph * 4.0 / 3.0 + 0.5);
    } else {
        pw = window.width;
        ph = static_cast<int>(pw * 3.0 / 4.0 + 0.5);
    }
    const int px = (window.width - pw) / 2, py = (window.height - ph) / 2;
    Difference d;
    for (int y = 0; y < expected.height; ++y) {
        const int oy = py + static_cast<int>((y + 0.5) * ph / expected.height);
        for (int x = 0; x < expected.width; ++x) {
            const int ox = px + static_cast<int>((x + 0.5) * pw / expected.width);
            if (!close(window.at(ox, oy), expected.at(x, y))) ++d.pictureMismatches;
        }
    }
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const bool inside = x >= px && x < px + pw && y >= py && y < py + ph;
            if (!inside && window.at(x, y) != 0) ++d.barMismatches;
        }
    }
    return d;
}

// A virtual X server on a free display number.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                                 "1280x1024x24", "-nolisten", "tcp"},
                        std::vector<std::string>{}, std::string{}, "/dev/null");
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    bool ready() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    std::optional<Process> server_;
    std::string name_;
};

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(ORSIM_BIN).empty() || !fs::exists(ORSIM_BIN)) GTEST_SKIP() << "orsim is not built";
        if (!fs::exists(ORANGER_BIN)) GTEST_SKIP() << "oranger is not built";
        for (const char* bank : Banks) {
            if (!fs::exists(fs::path(ORANGER_BANK_DIR) / bank)) GTEST_SKIP() << bank << " is not built";
        }
        if (!inPath("Xvfb") || !inPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are not installed";
        char pattern[] = "/tmp/oranger-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        display_.emplace();
        ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
        x_.emplace(display_->name());
        ASSERT_TRUE(x_->connected());
    }

    void TearDown() override {
        game_.reset();
        x_.reset();
        display_.reset();
        if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
    }

    std::vector<std::string> environment() const {
        return {"DISPLAY=" + display_->name(), "SDL_AUDIODRIVER=dummy"};
    }

    // Starts the game in `folder` and waits for its window.
    unsigned long startGame(const fs::path& folder) {
        game_.emplace(std::vector<std::string>{ORANGER_BIN}, environment(), folder.string(),
                      (folder_ / "oranger.out").string());
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            if (const auto window = x_->findWindow(Title)) return *window;
            if (game_->waitFor(50ms)) break;
        }
        ADD_FAILURE() << "no window appeared";
        return 0;
    }

    void type(unsigned long window, const std::vector<std::string>& keys) {
        ASSERT_EQ(runCommand({"xdotool", "windowfocus", "--sync", std::to_string(window)}, environment(), 5s), 0);
        std::vector<std::string> argv{"xdotool", "key", "--delay", "50"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        ASSERT_EQ(runCommand(argv, environment(), 5s), 0);
    }

    // Waits until the window shows `expected`; on failure the last capture
    // is kept for looking at.
    void expectWindowShows(unsigned long window, const Picture& expected, const std::string& name) {
        Difference d;
        std::optional<Capture> shot;
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            shot = x_->capture(window);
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
    std::optional<Picture> runnerPicture(const fs::path& folder, std::vector<std::string> options) {
        const std::string png = (folder / "runner.png").string();
        std::vector<std::string> argv{ORSIM_BIN, "--data", folder.string(), "--dump-png", png};
        argv.insert(argv.end(), options.begin(), options.end());
        if (runCommand(argv, {}, 60s, (folder / "runner.out").string()) != 0) return {};
        return readPng(png);
    }

    fs::path folder_;
    std::optional<VirtualDisplay> display_;
    std::optional<X11Client> x_;
    std::optional<Process> game_;
};

TEST_F(RealWindow, ShowsTheFirstLevelAnnouncementAsTheRunnerDrawsItAndClosesAtOnce) {
    // Two keys typed during the intro: the first is the intro's key, the
    // second ends the title at once; the announcement then waits for a key.
    const fs::path sim = stage(folder_ / "sim");
    writeFile(sim / "keys", "at 0 char:x\nat 0 space\n");
    const std::optional<Picture> expected = runnerPicture(sim, {"--keys", (sim / "keys").string(), "--until-time", "30"});
    ASSERT_TRUE(expected.has_value());

    const fs::path run = stage(folder_ / "run");
    const unsigned long window = startGame(run);
    ASSERT_NE(window, 0u);
    type(window, {"x", "space"});
    expectWindowShows(window, *expected, "announcement");

    // Another shape: the picture stays 4:3 between black bars.
    x_->resize(window, 1100, 700);
    expectWindowShows(window, *expected, "announcement-resized");

    // The fullscreen toggles, each pressed twice, belong to the window: none
    // of them ends the key wait. (Without a window manager the X window keeps
    // its size, so a resize brings the window's idea of it back.)
    type(window, {"F11", "F11", "alt+Return", "alt+Return"});
    std::this_thread::sleep_for(1s);
    x_->resize(window, 960, 720);
    expectWindowShows(window, *expected, "announcement-after-toggles");

    const auto closedAt = std::chrono::steady_clock::now();
    x_->requestClose(window);
    const std::optional<int> status = game_->waitFor(1s);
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
    ASSERT_FALSE(game_->waitFor(0ms).has_value()) << "ended before the close";
    x_->requestClose(window);
    const std::optional<int> status = game_->waitFor(1s);
    ASSERT_TRUE(status.has_value()) << "still running a second after the close";
    EXPECT_EQ(*status, 0);
}

TEST_F(RealWindow, FatalReportIsShownAndWaitsForAKeyThenEndsWithStatusOne) {
    // Without the blast bank the intro stops with "File not found" at its
    // first load.
    const std::optional<Picture> expected = runnerPicture(stage(folder_ / "sim", "expld.grh"), {});
    ASSERT_TRUE(expected.has_value());

    const fs::path run = stage(folder_ / "run", "expld.grh");
    const unsigned long window = startGame(run);
    ASSERT_NE(window, 0u);
    expectWindowShows(window, *expected, "fatal-report");
    EXPECT_FALSE(game_->waitFor(1s).has_value()) << "the report must wait for a key";
    type(window, {"Return"});
    const std::optional<int> status = game_->waitFor(2s);
    ASSERT_TRUE(status.has_value()) << "still running after the key";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(readFile(folder_ / "oranger.out").find("File not found"), std::string::npos);
}

}  // namespace
}  // namespace desktop_test
