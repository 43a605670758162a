// `cmake --install` into a staging folder, then the installed launcher run
// as a player would run it from the desktop: on a virtual X server, with a
// fresh or a lived-in game folder.
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_window.h"
#include "process.h"
#include "x11_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop_test::FreshHighScore;
using desktop_test::GameBanks;
using desktop_test::readFile;
using desktop_test::writeFile;

// The id shared by the desktop entry and the software-centre metadata.
#define AppId "org.orbitranger.OrbitRanger"

// The prefix the package is built for; the files land below DESTDIR.
const fs::path Prefix = "/opt/orbit-ranger";
// A high score of 4321 and some leftovers, as an earlier game saved it.
const std::string PlayedHighScore("\xFD\x12\x34\x36\x00\x0A\x00\xE1\x10\x03\x00\x40\x01\xA0\x00\x28\x00", 17);

// Splits ICON_SIZES, a string of whitespace-separated integers, into a list; the icon test asserts
// it is not empty, so no icon check can pass vacuously.
std::vector<int> iconSizes() {
    std::istringstream in(ICON_SIZES);
    std::vector<int> sizes;
    // The extraction is also the loop test, so reading stops at the end or at the first token that
    // is not an integer: "16 32 x 64" yields {16, 32}.
    for (int s = 0; in >> s;) sizes.push_back(s);
    return sizes;
}

// The package staged once for the whole program: DESTDIR=<stage> cmake
// --install --prefix /opt/orbit-ranger, so the launcher also has to cope
// with living somewhere other than the prefix it was built for.
class Installed : public ::testing::Test {
protected:
    // Runs once before the suite's first test. DESTDIR makes every file land below
    // <stage>/opt/orbit-ranger instead of the real prefix. A failure is only recorded and the log
    // printed; each test's SetUp then reports it.
    static void SetUpTestSuite() {
        stage_ = desktop_test::makeTempDir("orbit-ranger-stage");
        // An empty path means no temporary folder was made; installed_ then stays false.
        ASSERT_FALSE(stage_.empty());
        const std::string log = (stage_ / "install.log").string();
        const auto status = desktop_test::runCommand({CMAKE_BIN, "--install", BUILD_DIR, "--prefix", Prefix.string()},
                                                     {"DESTDIR=" + stage_.string()}, 60s, log);
        installed_ = status == 0;
        if (!installed_) std::cerr << readFile(log);
    }
    // Removes the stage with all the homes and logs the tests put there; the error_code overload
    // keeps a failed removal from throwing.
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!stage_.empty()) fs::remove_all(stage_, ignored);
    }
    // Checked per test, so a failed install shows as this one message on each test rather than as
    // scattered missing-file failures.
    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

    // relative_path drops the leading slash so the prefix nests inside the stage; appending the
    // absolute /opt/orbit-ranger would discard the stage altogether.
    static fs::path root() { return stage_ / Prefix.relative_path(); }

    static inline fs::path stage_;
    static inline bool installed_ = false;
};

// Tightly packed 8-bit RGBA rows, so pixel (x, y) starts at byte (y * width + x) * 4 and its alpha
// is at offset 3.
struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Uses libpng's simplified API: the begin call reads the header, and setting format to RGBA before
// finishing makes libpng convert any stored colour type; PNG_IMAGE_SIZE then gives width * height
// * 4. Failure to open or decode yields no value.
std::optional<Png> readRgba(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    image.format = PNG_FORMAT_RGBA;
    Png p{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows; RGBA output needs no background or colour map.
    if (png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr) == 0) return {};
    return p;
}

TEST_F(Installed, ProgramsBanksLauncherDesktopEntryAndIconsAreInPlace) {
    for (const char* program : {"oranger", "topwipe", "orbit-ranger", "orsim", "orboard"}) {
        const fs::path p = root() / "bin" / program;
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
        // X_OK asks whether the current user may execute the file, not merely whether it exists.
        EXPECT_EQ(access(p.c_str(), X_OK), 0) << p << " is not executable";
    }
    // rfind from position 0 can only match at the start, so the launcher must begin with the shell
    // line.
    EXPECT_EQ(readFile(root() / "bin/orbit-ranger").rfind("#!/bin/sh\n", 0), 0u);
    for (const char* bank : GameBanks) {
        const fs::path p = root() / "share/orbit-ranger" / bank;
        ASSERT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_EQ(readFile(p), readFile(fs::path(ORANGER_BANK_DIR) / bank)) << bank;
    }

    const std::string entry = readFile(root() / "share/applications/" AppId ".desktop");
    // Each key is searched with the newline before it, so it has to start a line of its own.
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Orbit Ranger\n",
                             "\nExec=orbit-ranger\n", "\nIcon=orbit-ranger\n", "\nTerminal=false\n",
                             "\nCategories=Game;ArcadeGame;\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << "the desktop entry lacks " << line;
    }

    for (const char* page : {"man6/oranger.6", "man6/orbit-ranger.6", "man6/topwipe.6", "man1/orsim.1", "man1/orboard.1"}) {
        const fs::path installed = root() / "share/man" / page;
        ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
        // The source page is found by file name alone: man6/oranger.6 is compared with
        // docs/man/oranger.6.
        EXPECT_EQ(readFile(installed), readFile(fs::path(SOURCE_DIR) / "docs/man" / fs::path(page).filename())) << page;
    }

    const std::vector<int> sizes = iconSizes();
    ASSERT_FALSE(sizes.empty());
    for (int size : sizes) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const fs::path p = root() / "share/icons/hicolor" / dim / "apps/orbit-ranger.png";
        const std::optional<Png> icon = readRgba(p);
        ASSERT_TRUE(icon.has_value()) << p;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        // The ship sits in the middle of its frame on a black background,
        // which has become transparent.
        EXPECT_EQ(icon->rgba[3], 0) << dim << ": the corner is not transparent";
        // Middle pixel: row size / 2, column size / 2, 4 bytes each; for size 48 that is (24 * 48
        // + 24) * 4 = 4704, alpha at 4707.
        const std::size_t centre = (static_cast<std::size_t>(size / 2) * size + size / 2) * 4;
        EXPECT_EQ(icon->rgba[centre + 3], 255) << dim << ": the ship is not in the middle";
    }
}

TEST_F(Installed, DesktopEntryPassesTheValidator) {
    if (!desktop_test::inPath("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
    const std::string log = (stage_ / "validate.log").string();
    EXPECT_EQ(desktop_test::runCommand({"desktop-file-validate",
                                        (root() / "share/applications/" AppId ".desktop").string()},
                                       {}, 10s, log),
              0)
        << readFile(log);
    // The zero status alone is not enough: any output left in the log fails the test too.
    EXPECT_EQ(readFile(log), "");
}

// The text checks run everywhere; only the appstreamcli run is skipped when the tool is missing.
TEST_F(Installed, MetadataPassesTheValidatorAndNamesTheInstalledEntryAndTheDocsPictures) {
    const fs::path metainfo = root() / "share/metainfo/" AppId ".metainfo.xml";
    const std::string text = readFile(metainfo);
    EXPECT_NE(text.find("<id>" AppId "</id>"), std::string::npos);
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">" AppId ".desktop</launchable>"), std::string::npos);
    for (const char* picture : {"docs/screenshot.png", "docs/contact-sheet.png"}) {
        // The image URL must end with the docs path, and the next line checks that this picture
        // exists in the source tree.
        EXPECT_NE(text.find(std::string("/") + picture + "</image>"), std::string::npos) << picture;
        EXPECT_TRUE(fs::is_regular_file(fs::path(SOURCE_DIR) / picture)) << picture;
    }
    if (!desktop_test::inPath("appstreamcli")) GTEST_SKIP() << "appstreamcli is not installed";
    const std::string log = (stage_ / "appstream.log").string();
    // --no-net keeps the validator off the network, so its result does not depend on it.
    EXPECT_EQ(desktop_test::runCommand({"appstreamcli", "validate", "--no-net", metainfo.string()}, {}, 30s, log), 0)
        << readFile(log);
}

TEST_F(Installed, LauncherPassesItsOptionsOnWithRecordingFilesFromWhereItStarted) {
    const fs::path home = stage_ / "options-home";
    const fs::path elsewhere = home / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"--version"}, 0, "oranger " ORANGER_VERSION "\n"},
        {{"--replay", "none.keys"}, 2, "cannot read " + (elsewhere / "none.keys").string() + ":"},
        {{"--replay=none.keys"}, 2, "cannot read " + (elsewhere / "none.keys").string() + ":"},
        {{"--replay", "/nowhere/none.keys"}, 2, "cannot read /nowhere/none.keys:"},
    };
    for (const Case& c : cases) {
        // sh -c takes the folder as $0 and the launcher with its options as $@, so the launcher
        // starts in elsewhere; a relative recording name must come back as elsewhere/none.keys, an
        // absolute one unchanged.
        std::vector<std::string> argv{"sh", "-c", "cd \"$0\" && exec \"$@\"", elsewhere.string(),
                                      (root() / "bin/orbit-ranger").string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const std::string log = (stage_ / "options.log").string();
        // The private HOME and the emptied XDG_DATA_HOME and DISPLAY keep the tester's own folders
        // and display out of the run.
        EXPECT_EQ(desktop_test::runCommand(argv, {"HOME=" + home.string(), "XDG_DATA_HOME=", "DISPLAY="}, 10s, log),
                  std::optional<int>(c.status))
            << c.options[0];
        EXPECT_NE(readFile(log).find(c.says), std::string::npos) << readFile(log);
    }
}

TEST_F(Installed, LauncherRefusesToStartWithABankMissing) {
    // A second, broken copy of the installation, without the alien bank.
    const fs::path copy = stage_ / "broken";
    fs::copy(root(), copy, fs::copy_options::recursive);
    fs::remove(copy / "share/orbit-ranger/alien.grh");
    const fs::path home = stage_ / "broken-home";
    fs::create_directories(home);
    const std::string log = (stage_ / "broken.log").string();
    const auto status = desktop_test::runCommand({(copy / "bin/orbit-ranger").string()},
                                                 {"HOME=" + home.string(), "XDG_DATA_HOME=", "DISPLAY="}, 10s, log);
    // Status 1, the missing bank named, and no high-score file in the default data folder show the
    // check comes before any setup.
    EXPECT_EQ(status, 1);
    EXPECT_NE(readFile(log).find("alien.grh is missing"), std::string::npos) << readFile(log);
    EXPECT_FALSE(fs::exists(home / ".local/share/orbit-ranger/orscore.hi"));
}

// Adds a virtual X server per test, skipping when Xvfb is missing, and a home folder named after
// the test so two tests do not share a game folder.
class Launcher : public Installed {
protected:
    void SetUp() override {
        Installed::SetUp();
        if (!desktop_test::inPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        home_ = stage_ / ("home-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(home_);
        // Made only after the checks above, and destroyed in TearDown before the next test makes
        // its own.
        desktop_.emplace();
        ASSERT_TRUE(desktop_->displayReady()) << "Xvfb did not start";
        ASSERT_TRUE(desktop_->connected());
    }
    void TearDown() override { desktop_.reset(); }

    // Starts the installed launcher from an unrelated folder, waits for the
    // game's window, asks it to close as a window manager would, and gives
    // the exit status.
    std::optional<int> launchAndClose(const std::string& xdgDataHome) {
        const fs::path elsewhere = home_ / "elsewhere";
        fs::create_directories(elsewhere);
        // Started from elsewhere, with its output kept in launcher.out for the failure message
        // below.
        desktop_->start({(root() / "bin/orbit-ranger").string()},
                        {"HOME=" + home_.string(), "XDG_DATA_HOME=" + xdgDataHome}, elsewhere.string(),
                        (home_ / "launcher.out").string());
        std::optional<unsigned long> window = desktop_->waitForWindow(20s, 50ms);
        if (!window) {
            ADD_FAILURE() << "no game window appeared; launcher said:\n" << readFile(home_ / "launcher.out");
            // No value makes the caller's comparison with a status of 0 fail too.
            return std::nullopt;
        }
        // The window must really show the game: the intro has drawn something.
        // The window is looked up afresh each time, since a window found
        // early may still be replaced while the renderer is set up.
        bool drawn = false;
        // Retries every 100 ms for up to 10 s and stops at the first capture with any non-zero
        // byte.
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             !drawn && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
            // When no window is found this round, the last one found is kept.
            if (const auto current = desktop_->findWindow()) window = current;
            if (const auto shot = desktop_->x().capture(*window)) {
                for (std::size_t i = 0; i < shot->rgb.size() && !drawn; ++i) drawn = shot->rgb[i] != 0;
            }
        }
        EXPECT_TRUE(drawn) << "the window stayed black";
        desktop_->x().requestClose(*window);
        // The game's exit status after the close request, waiting up to 5 s.
        return desktop_->game().waitFor(5s);
    }

    // Compares contents only, so a link or a copy of each bank passes alike.
    void expectBanksLinked(const fs::path& folder) {
        for (const char* bank : GameBanks) {
            EXPECT_EQ(readFile(folder / bank), readFile(root() / "share/orbit-ranger" / bank)) << bank;
        }
    }

    fs::path home_;
    std::optional<desktop_test::GameWindow> desktop_;
};

TEST_F(Launcher, PreparesAFreshGameFolderInXdgDataHomeAndTheWindowComesUp) {
    const fs::path data = home_ / "data";
    EXPECT_EQ(launchAndClose(data.string()), std::optional<int>(0));
    const fs::path folder = data / "orbit-ranger";
    expectBanksLinked(folder);
    EXPECT_EQ(readFile(folder / "orscore.hi"), FreshHighScore);
    EXPECT_FALSE(fs::exists(home_ / ".local")) << "XDG_DATA_HOME was not honoured";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // The count is fixed at 7, so any extra or missing entry fails.
    EXPECT_EQ(names.size(), 7u) << "leftovers in the game folder";
    // The run is kept among the last ones.
    std::vector<fs::path> runs;
    for (const auto& e : fs::directory_iterator(folder / "runs")) runs.push_back(e.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].extension(), ".keys");
    EXPECT_EQ(readFile(runs[0]).rfind("# Orbit Ranger recording\n", 0), 0u);
}

// A lived-in folder with a played score and an outdated bank; two launches show that a first and a
// repeated start both keep the score.
TEST_F(Launcher, KeepsAnExistingHighScoreAndUsesTheHomeFolderWithoutXdgDataHome) {
    // An empty XDG_DATA_HOME counts as unset: ~/.local/share is the default.
    const fs::path folder = home_ / ".local/share/orbit-ranger";
    fs::create_directories(folder);
    writeFile(folder / "orscore.hi", PlayedHighScore);
    writeFile(folder / "ship.grh", "an old copy");  // replaced by the installed bank
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(launchAndClose(""), std::optional<int>(0)) << "run " << run;
        EXPECT_EQ(readFile(folder / "orscore.hi"), PlayedHighScore) << "run " << run;
        expectBanksLinked(folder);
    }
}

}  // namespace
