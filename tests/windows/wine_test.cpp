// The Windows zip: what it holds, that its programs need no DLL but
// Windows' own, and its programs run under Wine beside their Linux twins:
// the runner gives the same summary and pictures, a replay in the window
// reaches the recorded end, the window shows the runner's title, topwipe
// answers as on Linux, and a setting survives a restart where the player's
// and the game's folders have non-ASCII names.
//
// All of it runs in one Wine prefix made for the run in a scratch folder,
// with its own virtual X server for each window, and no sound device; Wine
// and its processes end with each test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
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

// The name under which Wine makes the prefix's user folder, and the game's
// portable folder: non-ASCII, as a Windows player's folders may be.
const std::string UserName = "Zo\xC3\xAB";
const std::string GameFolderName = "Spiele f\xC3\xBCr Zo\xC3\xAB";

const std::string ZipStem = fs::path(WINDOWS_ZIP).stem().string();

// Wine's own DLLs and those of Windows itself that a program may import.
const std::set<std::string> WindowsDlls = {
    "advapi32.dll", "gdi32.dll",   "imm32.dll",  "kernel32.dll", "msvcrt.dll", "ole32.dll",   "oleaut32.dll",
    "setupapi.dll", "shell32.dll", "user32.dll", "version.dll",  "winmm.dll",  "comdlg32.dll", "dinput8.dll",
    "hid.dll",      "shlwapi.dll", "uuid.dll",   "ws2_32.dll",   "dwmapi.dll", "xinput1_4.dll", "cfgmgr32.dll"};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The output of a command run to its end (at most `limit`), or nothing when
// it failed.
std::optional<std::string> output(const std::vector<std::string>& argv, const fs::path& scratch,
                                  const std::vector<std::string>& environment = {},
                                  std::chrono::milliseconds limit = 60s) {
    const fs::path file = scratch / "command.out";
    if (runCommand(argv, environment, limit, file.string()) != 0) return std::nullopt;
    return readFile(file);
}

// The summary line the runner prints last.
std::string summaryOf(const std::string& text) {
    const std::size_t start = text.rfind("polls=");
    return start == std::string::npos ? text : text.substr(start, text.find_first_of("\r\n", start) - start);
}

class Wine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = makeTempDir("oranger-wine");
        if (!fs::exists(WINDOWS_ZIP) || !inPath("wine") || !inPath("Xvfb") || !inPath("xdotool")) return;
        // Made without a display, so that Wine asks nothing.
        runCommand({"wineboot", "--init"}, wineEnvironment(), 120s, (scratch_ / "wineboot.out").string());
        runCommand({"wineserver", "-w"}, wineEnvironment(), 60s);
        fs::create_directories(scratch_ / GameFolderName);
        runCommand({"unzip", "-q", "-o", WINDOWS_ZIP, "-d", (scratch_ / GameFolderName).string()}, {}, 60s);
    }

    static void TearDownTestSuite() {
        runCommand({"wineserver", "-k"}, wineEnvironment(), 30s);
        if (!scratch_.empty()) fs::remove_all(scratch_);
    }

    void SetUp() override {
        if (!fs::exists(WINDOWS_ZIP)) GTEST_SKIP() << "the Windows zip is not built";
        if (!inPath("wine") || !inPath("Xvfb") || !inPath("xdotool")) GTEST_SKIP() << "Wine, Xvfb or xdotool is missing";
        ASSERT_TRUE(fs::exists(prefix() / "system.reg")) << readFile(scratch_ / "wineboot.out");
        ASSERT_TRUE(fs::exists(game() / "oranger.exe"));
        work_ = makeTempDir("oranger-wine-test");
    }

    void TearDown() override {
        // Wine's processes go before the display they are on.
        runCommand({"wineserver", "-k"}, wineEnvironment(), 30s);
        runCommand({"wineserver", "-w"}, wineEnvironment(), 30s);
        desktop_.reset();
        if (!work_.empty() && !HasFailure()) fs::remove_all(work_);
    }

    static fs::path prefix() { return scratch_ / "prefix"; }
    static fs::path game() { return scratch_ / GameFolderName / ZipStem; }
    // Wine reads Unix file names in the locale's character set: UTF-8, as
    // the names here are, whatever the machine's locale is.
    static std::vector<std::string> wineEnvironment() {
        return {"WINEPREFIX=" + prefix().string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "USER=" + UserName,
                "LC_ALL=C.UTF-8", "DISPLAY="};
    }
    // The prefix's folder for %APPDATA%.
    static fs::path appData() { return prefix() / "drive_c" / "users" / UserName / "AppData" / "Roaming"; }

    // A Windows program of the zip run to its end, with `input` on its
    // standard input.
    std::optional<std::string> runExe(const std::string& exe, std::vector<std::string> arguments,
                                      const fs::path& folder, const std::string& input = {},
                                      std::chrono::milliseconds limit = 120s) {
        const fs::path in = work_ / "stdin";
        writeFile(in, input);
        std::ostringstream command;
        command << "exec wine \"$0\"";
        for (std::size_t i = 0; i < arguments.size(); ++i) command << " \"$" << i + 1 << "\"";
        command << " <\"" << in.string() << "\"";
        std::vector<std::string> argv{"sh", "-c", command.str(), (game() / exe).string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const fs::path file = work_ / (exe + ".out");
        const std::optional<int> status = [&] {
            Process process(argv, wineEnvironment(), folder.string(), file.string());
            return process.waitFor(limit);
        }();
        if (status != 0) {
            ADD_FAILURE() << exe << " ended with " << (status ? std::to_string(*status) : "a time-out") << ":\n"
                          << readFile(file);
            return std::nullopt;
        }
        return readFile(file);
    }

    // The Linux runner's output for `arguments`, in a game folder of its own.
    std::optional<std::string> runLinuxOrsim(const fs::path& folder, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{ORSIM_BIN, "--data", folder.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return output(argv, work_);
    }

    // A recording of a whole game by the Linux runner: N pressed once a
    // second leaves the title and the announcement, lets the ship be shot
    // three times and ends at "Nochmal spielen<J/N>?".
    fs::path wholeGameRecording() {
        const fs::path folder = stageGameFolder(work_ / "record", ORANGER_BANK_DIR);
        std::string keys;
        for (int t = 1; t <= 1800; ++t) keys += "at " + std::to_string(t) + " char:N\n";
        writeFile(folder / "script", keys);
        const fs::path recording = work_ / "whole-game.keys";
        EXPECT_TRUE(runLinuxOrsim(folder, {"--keys", (folder / "script").string(), "--record", recording.string()}));
        return recording;
    }

    // Starts oranger.exe in `folder` on a virtual X server of its own and
    // waits for its window.
    unsigned long startGame(const fs::path& folder, const std::vector<std::string>& options = {}) {
        desktop_.emplace();
        EXPECT_TRUE(desktop_->displayReady()) << "Xvfb did not start";
        std::vector<std::string> argv{"wine", (game() / "oranger.exe").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<std::string> extra = wineEnvironment();
        extra.pop_back();  // the display is the test's
        desktop_->start(argv, extra, folder.string(), (work_ / "oranger.out").string());
        if (const auto window = desktop_->waitForWindow(60s, 100ms)) return *window;
        ADD_FAILURE() << "no window appeared:\n" << readFile(work_ / "oranger.out");
        return 0;
    }

    void type(unsigned long window, const std::vector<std::string>& keys) {
        ASSERT_EQ(desktop_->xdotool({"windowfocus", "--sync", std::to_string(window)}, 10s), 0);
        std::vector<std::string> arguments{"key", "--delay", "100"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        ASSERT_EQ(desktop_->xdotool(arguments, 10s), 0);
    }

    static inline fs::path scratch_;
    fs::path work_;
    std::optional<GameWindow> desktop_;
};

TEST(WindowsZip, HoldsTheProgramsBanksAndReadmeAndNeedsOnlyWindowsDlls) {
    if (!fs::exists(WINDOWS_ZIP)) GTEST_SKIP() << "the Windows zip is not built";
    const fs::path scratch = makeTempDir("oranger-zip");
    const std::optional<std::string> listing = output({"unzip", "-Z1", WINDOWS_ZIP}, scratch);
    ASSERT_TRUE(listing);
    std::set<std::string> members;
    std::istringstream lines(*listing);
    for (std::string line; std::getline(lines, line);) members.insert(line);
    std::set<std::string> expected;
    for (const char* name : {"oranger.exe", "topwipe.exe", "orsim.exe", "ship.grh", "alien.grh", "expld.grh", "orh0.grh",
                             "orh1.grh", "LICENSE.txt", "README.txt"}) {
        expected.insert(ZipStem + "/" + name);
    }
    EXPECT_EQ(members, expected);

    ASSERT_EQ(runCommand({"unzip", "-q", WINDOWS_ZIP, "-d", scratch.string()}, {}, 60s), 0);
    for (const char* exe : {"oranger.exe", "topwipe.exe", "orsim.exe"}) {
        const std::optional<std::string> headers =
            output({"x86_64-w64-mingw32-objdump", "-p", (scratch / ZipStem / exe).string()}, scratch);
        ASSERT_TRUE(headers) << exe;
        const std::regex dll("DLL Name: (\\S+)");
        int imports = 0;
        for (auto it = std::sregex_iterator(headers->begin(), headers->end(), dll); it != std::sregex_iterator(); ++it) {
            ++imports;
            EXPECT_TRUE(WindowsDlls.contains(lower((*it)[1]))) << exe << " needs " << (*it)[1];
        }
        EXPECT_GT(imports, 0) << exe;
        // The game is a windowed program; the tools are console programs.
        const std::string subsystem = std::string(exe) == "oranger.exe" ? "(Windows GUI)" : "(Windows CUI)";
        EXPECT_NE(headers->find(subsystem), std::string::npos) << exe;
    }
    fs::remove_all(scratch);
}

TEST_F(Wine, TheRunnerGivesTheLinuxSummaryAndPicturesOfAWholeGame) {
    const fs::path recording = wholeGameRecording();
    const fs::path linuxFolder = stageGameFolder(work_ / "linux", ORANGER_BANK_DIR);
    const std::optional<std::string> linuxEnd = runLinuxOrsim(linuxFolder, {"--keys", recording.string()});
    ASSERT_TRUE(linuxEnd);
    const std::string summary = summaryOf(*linuxEnd);
    ASSERT_NE(summary.find("stop=farewell"), std::string::npos) << summary;

    const fs::path windowsFolder = stageGameFolder(work_ / "windows", ORANGER_BANK_DIR);
    const std::optional<std::string> windowsEnd =
        runExe("orsim.exe", {"--data", windowsFolder.string(), "--keys", recording.string()}, work_);
    ASSERT_TRUE(windowsEnd);
    EXPECT_EQ(summaryOf(*windowsEnd), summary);

    // Pictures at a quarter, half and three quarters of the game's polls.
    const long polls = std::stol(summary.substr(6));
    for (const long poll : {polls / 4, polls / 2, 3 * polls / 4}) {
        const std::string name = "poll-" + std::to_string(poll) + ".png";
        const std::string until = std::to_string(poll);
        ASSERT_TRUE(runLinuxOrsim(linuxFolder, {"--keys", recording.string(), "--until-poll", until, "--dump-png",
                                                (work_ / ("linux-" + name)).string()}));
        ASSERT_TRUE(runExe("orsim.exe", {"--data", windowsFolder.string(), "--keys", recording.string(), "--until-poll",
                                         until, "--dump-png", (work_ / ("windows-" + name)).string()},
                           work_));
        const std::optional<Capture> onLinux = readPng((work_ / ("linux-" + name)).string());
        const std::optional<Capture> onWindows = readPng((work_ / ("windows-" + name)).string());
        ASSERT_TRUE(onLinux && onWindows) << name;
        EXPECT_EQ(onWindows->width, onLinux->width) << name;
        EXPECT_TRUE(onWindows->rgb == onLinux->rgb) << name << " differs";
    }
}

TEST_F(Wine, AReplayInTheWindowReachesTheRecordedEndAndLeavesTheHighScore) {
    const fs::path recording = wholeGameRecording();
    const fs::path folder = work_ / "replay";
    fs::create_directories(folder);
    // The portable game folder's high score, as the replay finds it.
    writeFile(game() / "orscore.hi", FreshHighScore);
    const unsigned long window = startGame(folder, {"--replay", recording.string(), "--speed", "max"});
    ASSERT_NE(window, 0u);
    const std::optional<int> status = desktop_->game().waitFor(180s);
    ASSERT_TRUE(status.has_value()) << "the replay did not end within 3 minutes";
    EXPECT_EQ(*status, 0) << readFile(work_ / "oranger.out");
    EXPECT_EQ(readFile(game() / "orscore.hi"), FreshHighScore);
}

TEST_F(Wine, TheWindowShowsTheTitleAsTheRunnerDrawsIt) {
    // The intro's key, then the title waits for a key.
    const fs::path sim = stageGameFolder(work_ / "sim", ORANGER_BANK_DIR);
    writeFile(sim / "keys", "at 0 char:x\n");
    ASSERT_TRUE(runLinuxOrsim(sim, {"--keys", (sim / "keys").string(), "--until-time", "30", "--dump-png",
                                    (work_ / "title.png").string()}));
    const std::optional<Capture> expected = readPng((work_ / "title.png").string());
    ASSERT_TRUE(expected);

    const unsigned long window = startGame(work_);
    ASSERT_NE(window, 0u);
    type(window, {"x"});
    WindowDifference difference;
    std::optional<Capture> shot;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        shot = desktop_->x().capture(window);
        if (shot && (difference = compareWindow(*shot, *expected)).same()) return;
        std::this_thread::sleep_for(250ms);
    }
    ASSERT_TRUE(shot);
    writePpm(*shot, (work_ / "window.ppm").string());
    FAIL() << difference.pictureMismatches << " screen pixels differ, " << difference.barMismatches
           << " bar pixels are not black (window " << shot->width << "x" << shot->height << ", kept in " << work_ << ")";
}

TEST_F(Wine, TopwipeAnswersJAndNAsOnLinux) {
    const std::string before = FreshHighScore.substr(0, 7) + std::string("\x39\x30", 2) + FreshHighScore.substr(9);
    for (const std::string answer : {"J", "N"}) {
        SCOPED_TRACE(answer);
        const fs::path onLinux = work_ / ("linux-" + answer);
        const fs::path onWindows = work_ / ("windows-" + answer);
        fs::create_directories(onLinux);
        fs::create_directories(onWindows);
        writeFile(onLinux / "orscore.hi", before);
        writeFile(onWindows / "orscore.hi", before);
        const fs::path in = work_ / "answer";
        writeFile(in, answer + "\n");
        Process linuxTopwipe({"sh", "-c", "exec \"$0\" <\"$1\"", TOPWIPE_BIN, in.string()}, {}, onLinux.string(),
                                   (work_ / "linux.out").string());
        ASSERT_EQ(linuxTopwipe.waitFor(30s), 0);
        const std::optional<std::string> said = runExe("topwipe.exe", {}, onWindows, answer + "\n");
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, readFile(work_ / "linux.out"));
        EXPECT_EQ(readFile(onWindows / "orscore.hi"), readFile(onLinux / "orscore.hi"));
        EXPECT_EQ(readFile(onWindows / "orscore.hi"), answer == "J" ? FreshHighScore : before);
    }
}

TEST_F(Wine, ASettingSurvivesARestartInFoldersWithNonAsciiNames) {
    const fs::path settings = appData() / "Orbit Ranger" / "settings.ini";
    fs::remove(settings);
    const auto keptRuns = [] {
        const fs::path runs = prefix() / "drive_c" / "users" / UserName / "AppData" / "Local" / "Orbit Ranger" / "runs";
        std::error_code error;
        return std::distance(fs::directory_iterator(runs, error), fs::directory_iterator{});
    };
    const auto keptBefore = keptRuns();
    for (const std::string volume : {"9", "8"}) {
        SCOPED_TRACE("volume " + volume);
        const unsigned long window = startGame(game());
        ASSERT_NE(window, 0u);
        type(window, {"ctrl+Down"});
        const std::string expected = "volume = " + volume + "\n";
        for (const auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline && readFile(settings).find(expected) == std::string::npos;) {
            std::this_thread::sleep_for(200ms);
        }
        EXPECT_NE(readFile(settings).find(expected), std::string::npos) << readFile(settings);
        desktop_->x().requestClose(window);
        EXPECT_EQ(desktop_->game().waitFor(30s), 0);
        runCommand({"wineserver", "-w"}, wineEnvironment(), 30s);
        desktop_.reset();
    }
    // Both played runs are kept in the player's folder for such files.
    EXPECT_EQ(keptRuns(), keptBefore + 2) << readFile(work_ / "oranger.out");
}

}  // namespace
}  // namespace desktop_test
