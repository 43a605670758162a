// The remembered settings: a file a person may have edited is read as far as
// it makes sense, written so that a reader never sees half of it, and the
// command line's choices stay with their run.
#include "media/sdl/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/sdl/command_line.h"

namespace media::sdl {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder; the destructor first gives the owner all rights back, because
// one test leaves the folder read-only and remove_all could not delete inside it.
class SettingsFolder : public ::testing::Test {
protected:
    SettingsFolder() {
        char pattern[] = "/tmp/oranger-settings-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~SettingsFolder() override {
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    // Reads the bytes unchanged, in binary, so they can be compared exactly with what was written.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path folder_;
};

// Lines ending in \r, spaces around keys and values, comments starting with # or ;, blank lines
// and the section header all pass without a word; bad values are named by key and value, and
// unusable lines by their number counted from 1.
TEST(ParseSettings, ReadsWhatItCanAndNamesTheRest) {
    const SettingsRead read = parseSettings(
        "# comment\r\n"
        "[orbit-ranger]\n"
        "  fullscreen =  yes \r\n"
        "window_width=1024\n"
        "window_height = 768\n"
        "volume = 11\n"          // out of range: default kept
        "mute = maybe\n"         // not a yes or no
        "pad_repeat_delay_ms = 300\n"
        "pad_repeat_interval_ms = 25ms\n"
        "colour = blue\n"        // unknown
        "just words\n"
        "\n"
        "; another comment\n");
    // Starts from the defaults, so each rejected entry leaves its field as it was.
    Settings expected;
    expected.fullscreen = true;
    expected.windowWidth = 1024;
    expected.windowHeight = 768;
    expected.padRepeatDelayMs = 300;
    EXPECT_EQ(read.settings, expected);
    const std::vector<std::string> ignored = {"volume: '11'", "mute: 'maybe'", "pad_repeat_interval_ms: '25ms'",
                                              "line 10: unknown key 'colour'", "line 11: no '='"};
    EXPECT_EQ(read.ignored, ignored);
}

// Non-default values, among them volume 0 and a delay of 2000, survive formatting and parsing
// unchanged, and empty text gives the defaults.
TEST(ParseSettings, ReadsBackWhatItWrites) {
    Settings settings;
    settings.fullscreen = true;
    settings.windowWidth = 1100;
    settings.windowHeight = 700;
    settings.volume = 0;
    settings.mute = true;
    settings.padRepeatDelayMs = 2000;
    settings.padRepeatIntervalMs = 10;
    const SettingsRead read = parseSettings(formatSettings(settings));
    EXPECT_EQ(read.settings, settings);
    EXPECT_TRUE(read.ignored.empty());
    EXPECT_EQ(parseSettings("").settings, Settings{});
}

// Both missing folders above settings.ini are created, and after a second save the folder holds
// one entry, so replacing the file leaves nothing beside it.
TEST_F(SettingsFolder, SaveMakesTheFolderAndLeavesNoTemporaryFile) {
    const fs::path path = folder_ / "config" / "orbit-ranger" / "settings.ini";
    Settings settings;
    settings.volume = 3;
    ASSERT_EQ(saveSettings(path.string(), settings), "");
    EXPECT_EQ(loadSettings(path.string()), settings);
    settings.volume = 4;
    ASSERT_EQ(saveSettings(path.string(), settings), "");
    EXPECT_EQ(loadSettings(path.string()).volume, 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator{}), 1);
}

TEST_F(SettingsFolder, AFailedSaveSaysWhyAndKeepsTheOldFileWhole) {
    write(folder_ / "file", "x");
    // The error text must contain "file", the name of the file that stands where a folder is
    // needed.
    EXPECT_NE(saveSettings((folder_ / "file" / "settings.ini").string(), Settings{}).find("file"), std::string::npos)
        << "a file where the folder should be";

    // Permission bits do not hold root back, so the save could succeed.
    if (geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    const fs::path path = folder_ / "settings.ini";
    write(path, "volume = 2\n");
    // settings.ini itself stays writable and only the folder loses its write bit, so a failing
    // save shows that saving does not just rewrite the file in place.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    Settings settings;
    settings.volume = 9;
    EXPECT_NE(saveSettings(path.string(), settings), "");
    EXPECT_EQ(read(path), "volume = 2\n");
}

TEST_F(SettingsFolder, AMissingOrUnreadableFileGivesTheDefaults) {
    // Neither a missing file nor a folder in its place is an error to the caller: both give the
    // defaults.
    EXPECT_EQ(loadSettings((folder_ / "none.ini").string()), Settings{});
    EXPECT_EQ(loadSettings(folder_.string()), Settings{}) << "a folder in the file's place";
}

TEST_F(SettingsFolder, OnlyChangesMadeInPlayAreRemembered) {
    const fs::path path = folder_ / "settings.ini";
    const std::string edited = "# mine\nvolume = 6\n";
    write(path, edited);
    const Settings remembered = loadSettings(path.string());
    DesktopOptions options;
    options.fullscreen = true;
    options.scale = 3;
    options.mute = true;
    // The run starts from the file's settings with the command line's fullscreen, scale and mute
    // laid over them; scale 3 comes out as 960 by 720, and volume 6 still comes from the file.
    RunSettings run(path.string(), remembered, settingsForRun(remembered, options));
    EXPECT_TRUE(run.current().fullscreen);
    EXPECT_EQ(run.current().windowWidth, 960);
    EXPECT_EQ(run.current().windowHeight, 720);
    EXPECT_TRUE(run.current().mute);
    EXPECT_EQ(run.current().volume, 6);

    // A change that leaves the remembered settings as they are does not
    // touch the file.
    run.change([](Settings& s) { s.volume = 6; });
    EXPECT_EQ(read(path), edited);

    // Volume 7 differs from the remembered 6, so this change is written.
    run.change([](Settings& s) { s.volume = 7; });
    Settings expected = remembered;
    expected.volume = 7;
    EXPECT_EQ(loadSettings(path.string()), expected) << "the command line's choices are not written";
    EXPECT_TRUE(run.current().fullscreen);

    // Applied to the remembered settings, unmuting leaves their mute false as the file had it, so
    // nothing is written even though the run itself unmutes.
    run.change([](Settings& s) { s.mute = false; });
    EXPECT_FALSE(run.current().mute);
    EXPECT_EQ(loadSettings(path.string()), expected) << "unmuting a --mute run leaves the file's mute as it was";
}

// An absolute XDG_CONFIG_HOME is used; otherwise the path falls back to $HOME/.config.
TEST(SettingsPath, FollowsTheConfigFolderOfTheDesktop) {
    // Old values are copied into strings before setenv, which may invalidate the pointers getenv
    // returned.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedConfig = config != nullptr ? config : "", savedHome = home != nullptr ? home : "";
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(settingsPath(), "/cfg/orbit-ranger/settings.ini");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(settingsPath(), "/home/player/.config/orbit-ranger/settings.ini") << "empty counts as unset";
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(settingsPath(), "/home/player/.config/orbit-ranger/settings.ini") << "a relative path is not used";
    if (config != nullptr) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    if (home != nullptr) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
}  // namespace media::sdl
