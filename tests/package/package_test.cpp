// The Debian package as a distribution builds it and a player meets it:
// dpkg-buildpackage on a clean export of the tree (without the network where
// this program may take it away), lintian on the result, and the unpacked
// package's programs and launcher run from a scratch folder.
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
#include "screen_picture.h"
#include "x11_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop_test::Capture;
using desktop_test::readFile;
using desktop_test::runCommand;

const std::string Version = ORANGER_VERSION;
const std::string DebName = "orbit-ranger_" + Version + "-1_amd64.deb";
const std::string ChangesName = "orbit-ranger_" + Version + "-1_amd64.changes";

// The output of a command that ends within a minute; nothing when it fails.
std::optional<std::string> commandOutput(const std::vector<std::string>& argv, const fs::path& scratch) {
    const fs::path out = scratch / "command.out";
    if (runCommand(argv, {}, 60s, out.string()) != 0) return std::nullopt;
    return readFile(out);
}

// The files git would commit from the source tree (tracked ones and new
// ones it does not ignore), as they are in the work tree, copied to `to`.
bool exportTree(const fs::path& to, const fs::path& scratch) {
    const std::optional<std::string> listing = commandOutput(
        {"git", "-C", SOURCE_DIR, "ls-files", "-z", "--cached", "--others", "--exclude-standard"}, scratch);
    if (!listing) return false;
    std::istringstream names(*listing);
    for (std::string name; std::getline(names, name, '\0');) {
        const fs::path from = fs::path(SOURCE_DIR) / name;
        if (!fs::exists(fs::symlink_status(from))) continue;  // deleted, not yet committed
        fs::create_directories((to / name).parent_path());
        fs::copy(from, to / name, fs::copy_options::copy_symlinks);
    }
    return true;
}

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = desktop_test::makeTempDir("orbit-ranger-package");
        ASSERT_FALSE(scratch_.empty());
        const fs::path source = scratch_ / "orbit-ranger";
        ASSERT_TRUE(exportTree(source, scratch_)) << "git cannot list the source tree";
        const std::optional<std::string> commitTime =
            commandOutput({"git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"}, scratch_);
        ASSERT_TRUE(commitTime.has_value());

        // Without the network when this program may make a namespace of its
        // own: the build must read nothing from outside.
        // At idle priority: the build takes only the processor time that the
        // tests running beside it leave, so that their real-time games keep
        // their pace.
        std::vector<std::string> build{"chrt", "--idle", "0", "dpkg-buildpackage", "-us", "-uc", "-b", "-Jauto"};
        if (runCommand({"unshare", "--net", "true"}, {}, 10s) == 0) {
            build.insert(build.begin(), {"unshare", "--net", "--"});
            offline_ = true;
        }
        const std::vector<std::string> sh{"sh", "-c", "cd \"$0\" && exec \"$@\"", source.string()};
        build.insert(build.begin(), sh.begin(), sh.end());
        const fs::path log = scratch_ / "build.log";
        // No debug-symbol package: the test looks at the package itself.
        const auto status = runCommand(build,
                                       {"SOURCE_DATE_EPOCH=" + commitTime->substr(0, commitTime->find('\n')),
                                        "DEB_BUILD_OPTIONS=noautodbgsym"},
                                       900s, log.string());
        built_ = status == 0 && fs::is_regular_file(scratch_ / DebName);
        if (!built_) std::cerr << readFile(log);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!scratch_.empty() && !::testing::UnitTest::GetInstance()->failed_test_count()) {
            fs::remove_all(scratch_, ignored);
        }
    }
    void SetUp() override { ASSERT_TRUE(built_) << "dpkg-buildpackage failed; its output is above"; }

    // The package unpacked with dpkg-deb -x, once.
    static const fs::path& unpacked() {
        static const fs::path root = [] {
            const fs::path to = scratch_ / "unpacked";
            const bool ok = runCommand({"dpkg-deb", "-x", (scratch_ / DebName).string(), to.string()}, {}, 60s) == 0;
            return ok ? to : fs::path();
        }();
        return root;
    }

    static inline fs::path scratch_;
    static inline bool built_ = false;
    static inline bool offline_ = false;
};

TEST_F(Package, BuildsWithoutTheNetworkAndLintianFindsNoErrorsOrWarnings) {
    if (!offline_) std::cout << "note: built with the network, as this program cannot make a namespace\n";
    const fs::path log = scratch_ / "lintian.log";
    const auto status =
        runCommand({"lintian", "--fail-on", "error,warning", (scratch_ / ChangesName).string()}, {}, 300s, log.string());
    EXPECT_EQ(status, std::optional<int>(0)) << readFile(log);
}

TEST_F(Package, LaysTheGameOutAsDebianGamesAre) {
    const fs::path root = unpacked();
    ASSERT_FALSE(root.empty()) << "dpkg-deb -x failed";
    for (const char* path :
         {"usr/games/oranger", "usr/games/topwipe", "usr/games/orbit-ranger", "usr/bin/orsim", "usr/bin/orboard",
          "usr/share/games/orbit-ranger/ship.grh", "usr/share/games/orbit-ranger/orh1.grh",
          "usr/share/applications/org.orbitranger.OrbitRanger.desktop",
          "usr/share/metainfo/org.orbitranger.OrbitRanger.metainfo.xml",
          "usr/share/icons/hicolor/256x256/apps/orbit-ranger.png", "usr/share/man/man6/oranger.6.gz",
          "usr/share/man/man6/orbit-ranger.6.gz", "usr/share/man/man6/topwipe.6.gz", "usr/share/man/man1/orsim.1.gz",
          "usr/share/man/man1/orboard.1.gz", "usr/share/doc/orbit-ranger/copyright"}) {
        EXPECT_TRUE(fs::is_regular_file(root / path)) << path;
    }
    EXPECT_FALSE(fs::exists(root / "usr/bin/oranger")) << "the game belongs in /usr/games";
    EXPECT_NE(readFile(root / "usr/share/metainfo/org.orbitranger.OrbitRanger.metainfo.xml")
                  .find("<project_license>MIT</project_license>"),
              std::string::npos);
}

TEST_F(Package, UnpackedProgramsAnswer) {
    const fs::path root = unpacked();
    ASSERT_FALSE(root.empty()) << "dpkg-deb -x failed";
    EXPECT_EQ(commandOutput({(root / "usr/games/oranger").string(), "--version"}, scratch_),
              std::optional<std::string>("oranger " + Version + "\n"));
    const std::optional<std::string> help = commandOutput({(root / "usr/games/topwipe").string(), "--help"}, scratch_);
    ASSERT_TRUE(help.has_value()) << "topwipe --help failed";
    EXPECT_EQ(help->rfind("Usage: topwipe", 0), 0u) << *help;
}

TEST_F(Package, LauncherStartsTheGameInTheHomeFolderAndShowsTheRunnersTitle) {
    const fs::path root = unpacked();
    ASSERT_FALSE(root.empty()) << "dpkg-deb -x failed";
    if (const auto missing = desktop_test::missingForWindowTests(ORSIM_BIN, (root / "usr/games/oranger").string(),
                                                                 ORANGER_BANK_DIR)) {
        GTEST_SKIP() << *missing;
    }
    // The runner's title: the intro's key at its first poll, the title drawn
    // by the second.
    const fs::path sim = desktop_test::stageGameFolder(scratch_ / "sim", ORANGER_BANK_DIR);
    desktop_test::writeFile(sim / "keys", "poll 1 char:x\n");
    const std::string png = (sim / "title.png").string();
    ASSERT_EQ(runCommand({ORSIM_BIN, "--data", sim.string(), "--keys", (sim / "keys").string(), "--until-poll", "2",
                          "--dump-png", png},
                         {}, 60s, (sim / "orsim.out").string()),
              0)
        << readFile(sim / "orsim.out");
    const std::optional<Capture> title = desktop_test::readPng(png);
    ASSERT_TRUE(title.has_value());

    const fs::path home = scratch_ / "home";
    fs::create_directories(home);
    desktop_test::GameWindow desktop;
    ASSERT_TRUE(desktop.displayReady()) << "Xvfb did not start";
    desktop.start({(root / "usr/games/orbit-ranger").string()}, {"HOME=" + home.string(), "XDG_DATA_HOME="},
                  home.string(), (scratch_ / "launcher.out").string());
    std::optional<unsigned long> window = desktop.waitForWindow(20s, 50ms);
    ASSERT_TRUE(window.has_value()) << "no window; the launcher said:\n" << readFile(scratch_ / "launcher.out");
    ASSERT_EQ(desktop.xdotool({"windowfocus", "--sync", std::to_string(*window)}, 5s), 0);
    ASSERT_EQ(desktop.xdotool({"key", "x"}, 5s), 0);

    desktop_test::WindowDifference d;
    bool shown = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         !shown && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(200ms)) {
        if (const auto current = desktop.findWindow()) window = current;
        if (const auto shot = desktop.x().capture(*window)) shown = (d = desktop_test::compareWindow(*shot, *title)).same();
    }
    EXPECT_TRUE(shown) << "the window did not show the runner's title: " << d.pictureMismatches
                       << " screen pixels differ, " << d.barMismatches << " bar pixels are lit";
    EXPECT_EQ(readFile(home / ".local/share/orbit-ranger/orscore.hi"), desktop_test::FreshHighScore);
    desktop.x().requestClose(*window);
    EXPECT_EQ(desktop.game().waitFor(5s), std::optional<int>(0));
}

}  // namespace
