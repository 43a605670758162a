// Whole games in the real program's window: the game runs from a game folder
// on a virtual X server and is played with real key events; at every stage
// the window is compared with the headless runner, driven by the same keys
// to the same point of the program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_window.h"
#include "process.h"
#include "screen_picture.h"
#include "x11_client.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using desktop_test::Capture;
using desktop_test::FreshHighScore;
using desktop_test::readFile;
using desktop_test::writeFile;
using Clock = std::chrono::steady_clock;

// The sizes of the two screens as the runner draws them.
constexpr int GraphicsWidth = 320, GraphicsHeight = 200;
constexpr int TextWidth = 640, TextHeight = 400;

// A game folder: the banks and a fresh high-score file.
fs::path stage(const fs::path& folder) { return desktop_test::stageGameFolder(folder, ORANGER_BANK_DIR); }

// The high score stored in a high-score file: the first payload word.
int storedHighScore(const std::string& file) {
    if (file.size() != 17) return -1;
    return static_cast<std::uint8_t>(file[7]) | static_cast<std::uint8_t>(file[8]) << 8;
}

// Which pixels of the screen a stage compares.
enum class Region {
    Whole,
    StatusLine,  // rows 0..7
    // All but rows 8..49, where the first wave's alien flies: its place
    // there depends on how long the player took, the rest of the screen only
    // on the keys.
    OutsideAlienBand,
};

bool inRegion(Region region, int y) {
    switch (region) {
        case Region::Whole: return true;
        case Region::StatusLine: return y < 8;
        case Region::OutsideAlienBand: return y < 8 || y >= 50;
    }
    return false;
}

int differences(const Capture& screen, const Capture& expected, Region region) {
    if (screen.width != expected.width || screen.height != expected.height) return -1;
    int count = 0;
    for (int y = 0; y < expected.height; ++y) {
        if (!inRegion(region, y)) continue;
        for (int x = 0; x < expected.width; ++x) {
            if (!desktop_test::sameColour(screen.at(x, y), expected.at(x, y))) ++count;
        }
    }
    return count;
}

// A key as xdotool names it and as the runner's key script does.
struct Key {
    std::string window;
    std::string script;
};
const Key Space{"space", "space"};
const Key Escape{"Escape", "esc"};
const Key Left{"Left", "left"};
const Key Right{"Right", "right"};
const Key No{"n", "char:n"};
const Key Yes{"j", "char:j"};

std::vector<Key> repeated(const Key& key, int times) { return std::vector<Key>(static_cast<std::size_t>(times), key); }

// Where the runner stopped: the picture, and for the graphics screen its
// colour indices.
struct RunnerShot {
    Capture picture;
    std::vector<std::uint8_t> screen;

    std::uint32_t colourOfIndex(std::uint8_t index) const {
        for (std::size_t i = 0; i < screen.size(); ++i) {
            if (screen[i] == index) return picture.at(static_cast<int>(i % GraphicsWidth), static_cast<int>(i / GraphicsWidth));
        }
        return 0;
    }
};

// The headless runner in a game folder of its own, with a key script that
// grows as the test types the same keys into the window.
class Runner {
public:
    explicit Runner(const fs::path& folder) : folder_(stage(folder)) {}

    void add(int poll, const std::string& key) { script_ += "poll " + std::to_string(poll) + " " + key + "\n"; }

    // The run with the keys so far, stopped before its `poll`-th key poll.
    std::optional<RunnerShot> atPoll(int poll) { return run({"--until-poll", std::to_string(poll)}); }
    // ... stopped when the virtual clock reaches `seconds`.
    std::optional<RunnerShot> atTime(double seconds) { return run({"--until-time", std::to_string(seconds)}); }
    // ... run to the program's end.
    std::optional<RunnerShot> atEnd() { return run({}); }

    const fs::path& folder() const { return folder_; }
    // What the last run printed.
    std::string output() const { return readFile(folder_ / "runner.out"); }

private:
    std::optional<RunnerShot> run(const std::vector<std::string>& stop) {
        writeFile(folder_ / "orscore.hi", FreshHighScore);
        writeFile(folder_ / "keys", script_);
        const std::string png = (folder_ / "runner.png").string(), screen = (folder_ / "runner.screen").string();
        fs::remove(png);
        fs::remove(screen);
        std::vector<std::string> argv{ORSIM_BIN, "--data", folder_.string(), "--keys", (folder_ / "keys").string(),
                                      "--dump-png", png, "--dump-screen", screen};
        argv.insert(argv.end(), stop.begin(), stop.end());
        if (desktop_test::runCommand(argv, {}, 60s, (folder_ / "runner.out").string()) != 0) return {};
        std::optional<Capture> picture = desktop_test::readPng(png);
        if (!picture) return {};
        const std::string indices = readFile(screen);
        return RunnerShot{*picture, std::vector<std::uint8_t>(indices.begin(), indices.end())};
    }

    fs::path folder_;
    std::string script_;
};

// The runner's key polls: 1 reads the intro's key, 2 and on come before the
// title tune's strings, then the announcement's wait, then one per main tick
// of play (the first wave's alien is drawn at x = poll - 5 there) and one per
// beam step of a shot.
constexpr int TitlePoll = 2, TitleKeyPoll = 3, AnnouncementPoll = 4, PlayPoll = 6;

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = desktop_test::missingForWindowTests(ORSIM_BIN, ORANGER_BIN, ORANGER_BANK_DIR)) {
            GTEST_SKIP() << *missing;
        }
        char pattern[] = "/tmp/oranger-game-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        runner_.emplace(folder_ / "sim");
        // The window opens at 4 x 320x240 on this screen: a whole multiple
        // of the text screen's 640 columns, so that the farewell's glyphs stay
        // sharp enough to compare.
        desktop_.emplace("1920x1200x24");
        ASSERT_TRUE(desktop_->displayReady()) << "Xvfb did not start";
        ASSERT_TRUE(desktop_->connected());
    }

    void TearDown() override {
        desktop_.reset();
        if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
    }

    // The game's standard output; its error output goes to oranger.err.
    fs::path outputFile() const { return folder_ / "oranger.out"; }

    // Starts the game with `options` in a fresh game folder and waits for
    // its window.
    void startGame(const std::vector<std::string>& options = {}, const std::string& folder = "run") {
        gameFolder_ = stage(folder_ / folder);
        // The shell only parts the two outputs and then becomes the game.
        const std::string errors = (folder_ / "oranger.err").string();
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" 2>\"$ORANGER_ERRORS\"", ORANGER_BIN};
        argv.insert(argv.end(), options.begin(), options.end());
        desktop_->start(argv, {"ORANGER_ERRORS=" + errors}, gameFolder_.string(), outputFile().string());
        const std::optional<unsigned long> window = desktop_->waitForWindow(10s, 20ms);
        ASSERT_TRUE(window.has_value()) << "no window appeared";
        window_ = *window;
    }

    // Types `keys` into the window, and adds them to the runner's script at
    // the polls from `firstPoll` on, one poll each.
    void type(const std::vector<Key>& keys, int firstPoll) {
        std::vector<std::string> arguments{"key", "--delay", "40"};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            runner_->add(firstPoll + static_cast<int>(i), keys[i].script);
            arguments.push_back(keys[i].window);
        }
        ASSERT_EQ(desktop_->xdotool({"windowfocus", "--sync", std::to_string(window_)}, 5s), 0);
        ASSERT_EQ(desktop_->xdotool(arguments, 10s), 0);
    }

    // The window's screen brought back to width x height; nothing when it
    // cannot be captured or its bars are not black.
    std::optional<Capture> windowScreen(int width, int height) {
        std::optional<Capture> shot = desktop_->x().capture(window_);
        if (!shot) {
            // The window may have been made anew (SDL does so when its
            // renderer needs another visual): look for it again.
            if (const auto window = desktop_->findWindow()) window_ = *window;
            shot = desktop_->x().capture(window_);
        }
        if (!shot || shot->width < width || shot->height < height) {
            lastRefusal_ = shot ? "a window of " + std::to_string(shot->width) + "x" + std::to_string(shot->height)
                                : "no capture";
            return {};
        }
        if (const int lit = desktop_test::litBarPixels(*shot); lit != 0) {
            lastRefusal_ = std::to_string(lit) + " bar pixels lit";
            return {};
        }
        return desktop_test::unscale(*shot, width, height);
    }

    // Captures the window until `accept` takes its screen or `limit` has
    // passed; gives the last screen seen.
    std::optional<Capture> watch(int width, int height, const std::function<bool(const Capture&)>& accept,
                                 Clock::duration limit, bool& accepted) {
        std::optional<Capture> last;
        accepted = false;
        for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
            if (std::optional<Capture> screen = windowScreen(width, height)) {
                last = std::move(screen);
                if (accept(*last)) {
                    accepted = true;
                    return last;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return last;
    }

    void keepForLooking(const std::string& name, const std::optional<Capture>& window, const Capture& expected) {
        if (window) desktop_test::writePpm(*window, (folder_ / (name + "-window.ppm")).string());
        desktop_test::writePpm(expected, (folder_ / (name + "-runner.ppm")).string());
    }

    // Waits until the window shows `expected` in `region`.
    void expectStage(const std::string& name, const std::optional<RunnerShot>& expected, Region region,
                     Clock::duration limit = 20s) {
        ASSERT_TRUE(expected.has_value()) << name << ": the runner gave no picture";
        const Capture& picture = expected->picture;
        bool shown = false;
        const std::optional<Capture> last = watch(
            picture.width, picture.height,
            [&](const Capture& screen) { return differences(screen, picture, region) == 0; }, limit, shown);
        if (shown) return;
        keepForLooking(name, last, picture);
        ASSERT_TRUE(last.has_value()) << name << ": the window showed nothing to compare (" << lastRefusal_ << ")";
        FAIL() << name << ": " << differences(*last, picture, region) << " pixels differ from the runner's (kept in "
               << folder_.string() << ")";
    }

    // The intro's label at each step of its fade that shows it.
    std::vector<Capture> labelPictures() {
        std::vector<Capture> steps;
        for (int ms = 100; ms < 2600; ms += 20) {
            const std::optional<RunnerShot> shot = runner_->atTime(ms / 1000.0);
            if (!shot) break;
            bool lit = false;
            for (std::uint8_t value : shot->picture.rgb) lit = lit || value != 0;
            if (lit && (steps.empty() || steps.back().rgb != shot->picture.rgb)) steps.push_back(shot->picture);
        }
        return steps;
    }

    void expectLabel(const std::vector<Capture>& steps) {
        ASSERT_FALSE(steps.empty()) << "the runner shows no label";
        bool shown = false;
        const std::optional<Capture> last = watch(
            GraphicsWidth, GraphicsHeight,
            [&](const Capture& screen) {
                for (const Capture& step : steps) {
                    if (differences(screen, step, Region::Whole) == 0) return true;
                }
                return false;
            },
            10s, shown);
        if (shown) return;
        keepForLooking("label", last, steps.back());
        FAIL() << "label: the window never showed one of the runner's " << steps.size() << " fade steps";
    }

    // The left edge of the first wave's alien, from the columns of its band
    // that show at least three pixels other than black and the field stars.
    static std::optional<int> alienLeft(const Capture& screen, std::uint32_t starColour) {
        for (int x = 0; x < GraphicsWidth; ++x) {
            int lit = 0;
            for (int y = 10; y < 50; ++y) {
                const std::uint32_t p = screen.at(x, y);
                if (!desktop_test::sameColour(p, 0) && !desktop_test::sameColour(p, starColour)) ++lit;
            }
            if (lit >= 3) return x;
        }
        return {};
    }

    // Waits until the alien's left edge lies in [from, to].
    void waitForAlien(int from, int to, std::uint32_t starColour) {
        bool there = false;
        watch(
            GraphicsWidth, GraphicsHeight,
            [&](const Capture& screen) {
                const std::optional<int> x = alienLeft(screen, starColour);
                return x && *x >= from && *x <= to;
            },
            10s, there);
        ASSERT_TRUE(there) << "the alien never came to x " << from << ".." << to;
    }

    // Presses space in the window when the alien's left edge comes to
    // `target`, from where it was on two captures: it flies at a steady pace
    // to the right.
    void fireWhenAlienAt(int target, std::uint32_t starColour) {
        struct Sighting {
            Clock::time_point when;
            int x = 0;
        };
        // A capture takes a while: the picture is taken as of its middle.
        const auto sight = [&]() -> std::optional<Sighting> {
            const Clock::time_point start = Clock::now();
            const std::optional<Capture> screen = windowScreen(GraphicsWidth, GraphicsHeight);
            const Clock::time_point end = Clock::now();
            if (!screen) return {};
            const std::optional<int> x = alienLeft(*screen, starColour);
            if (!x) return {};
            return Sighting{start + (end - start) / 2, *x};
        };
        for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
            // Two sightings some 150 ms apart: the window shows a new
            // picture only at each refresh.
            const std::optional<Sighting> first = sight();
            if (!first || first->x > target - 70) continue;
            std::this_thread::sleep_for(150ms);
            const std::optional<Sighting> second = sight();
            if (!second || second->x <= first->x || second->x >= target - 10) continue;
            const double pixelsPerSecond =
                (second->x - first->x) / std::chrono::duration<double>(second->when - first->when).count();
            const auto due = second->when + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>((target - second->x) / pixelsPerSecond));
            // xdotool takes a few milliseconds to start.
            std::this_thread::sleep_until(due - 20ms);
            ASSERT_EQ(desktop_->xdotool({"key", "space"}, 5s), 0);
            return;
        }
        FAIL() << "the alien was not seen coming to x " << target;
    }

    // From the title through the announcement into play, each stage
    // compared with the runner; gives the colour of the field stars.
    void playFromTheTitle(std::uint32_t& starColour) {
        ASSERT_NO_FATAL_FAILURE(expectStage("title", runner_->atPoll(TitlePoll), Region::Whole));
        ASSERT_NO_FATAL_FAILURE(type({Space}, TitleKeyPoll));
        ASSERT_NO_FATAL_FAILURE(expectStage("announcement", runner_->atPoll(AnnouncementPoll), Region::Whole));
        ASSERT_NO_FATAL_FAILURE(type({Space}, AnnouncementPoll));
        const std::optional<RunnerShot> play = runner_->atPoll(PlayPoll);
        ASSERT_NO_FATAL_FAILURE(expectStage("play screen", play, Region::OutsideAlienBand));
        starColour = play->colourOfIndex(1);
    }

    // Waits for the program's end and checks its status and the farewell's
    // two lines on standard output.
    void expectFarewellEnd() {
        const std::optional<int> status = desktop_->game().waitFor(15s);
        ASSERT_TRUE(status.has_value()) << "still running after the farewell";
        EXPECT_EQ(*status, 0);
        // Blank lines after them may or may not be echoed.
        std::string printed = readFile(outputFile());
        while (!printed.empty() && printed.back() == '\n') printed.pop_back();
        EXPECT_EQ(printed, "Orbit Ranger\n-Jonas Wendelbrock 1993") << "errors: " << readFile(folder_ / "oranger.err");
    }

    // The different pictures of the graphics screen that the window shows
    // over `limit`.
    std::vector<Capture> graphicsScreens(Clock::duration limit) {
        std::vector<Capture> seen;
        for (const auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            std::optional<Capture> screen = windowScreen(GraphicsWidth, GraphicsHeight);
            if (screen && (seen.empty() || differences(*screen, seen.back(), Region::Whole) != 0)) {
                seen.push_back(std::move(*screen));
            }
        }
        return seen;
    }

    // The last picture of the text screen the window showed before the game
    // ended (within `limit`).
    std::optional<Capture> lastTextScreen(Clock::duration limit) {
        std::optional<Capture> last;
        for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
            if (desktop_->game().waitFor(10ms)) break;
            if (std::optional<Capture> screen = windowScreen(TextWidth, TextHeight)) last = std::move(screen);
        }
        return last;
    }

    // orsim's replay of `recording` in a folder of its own that starts with
    // another high score than the recorded game did.
    struct Replayed {
        std::string summary;
        std::string highScoreFile;
        std::optional<Capture> picture;
    };
    // `stop` ends the run before that poll instead of where the recording did.
    Replayed replayInRunner(const fs::path& recording, const std::string& startingHighScore,
                            const std::string& stop = {}) {
        const fs::path folder = stage(folder_ / "replayed");
        writeFile(folder / "orscore.hi", startingHighScore);
        const std::string png = (folder / "end.png").string();
        std::vector<std::string> argv{ORSIM_BIN, "--data", folder.string(), "--keys", recording.string(),
                                      "--dump-png", png};
        if (!stop.empty()) argv.insert(argv.end(), {"--until-poll", stop});
        const std::optional<int> status =
            desktop_test::runCommand(argv, {}, 60s, (folder / "orsim.out").string());
        EXPECT_EQ(status, std::optional<int>(0));
        std::string out = readFile(folder / "orsim.out");
        const std::size_t summary = out.rfind("polls=");
        return {summary == std::string::npos ? out : out.substr(summary), readFile(folder / "orscore.hi"),
                desktop_test::readPng(png)};
    }

    fs::path folder_;
    fs::path gameFolder_;
    std::optional<Runner> runner_;
    std::optional<desktop_test::GameWindow> desktop_;
    unsigned long window_ = 0;
    std::string lastRefusal_;  // why the last capture was not compared
};

TEST_F(WholeGame, PlaysToTheFarewellShowingWhatTheRunnerShows) {
    const std::vector<Capture> label = labelPictures();
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_NO_FATAL_FAILURE(expectLabel(label));
    std::uint32_t starColour = 0;
    ASSERT_NO_FATAL_FAILURE(playFromTheTitle(starColour));

    // 28 steps take the ship from 139 to the right edge, 279, where its
    // beams (columns 291 and 305) only meet the alien while its left edge is
    // past 251; shots fired with the alien at the left stay clear of it, as
    // it flies to the right for its first 1500 steps (some 12 s).
    ASSERT_NO_FATAL_FAILURE(type(repeated(Right, 28), 10));
    ASSERT_NO_FATAL_FAILURE(expectStage("ship at the right edge", runner_->atPoll(40), Region::OutsideAlienBand));
    for (const int poll : {290, 570}) {
        ASSERT_NO_FATAL_FAILURE(waitForAlien(0, 90, starColour));
        ASSERT_NO_FATAL_FAILURE(type({Space}, poll));
        // The beams wiped the field stars of their columns; the score stays 0.
        ASSERT_NO_FATAL_FAILURE(
            expectStage("after the shot at poll " + std::to_string(poll), runner_->atPoll(poll + 60),
                        Region::OutsideAlienBand));
    }
    ASSERT_NO_FATAL_FAILURE(type(repeated(Left, 4), 640));
    ASSERT_NO_FATAL_FAILURE(expectStage("ship at 259", runner_->atPoll(650), Region::OutsideAlienBand));

    // The lettering lies wholly in rows 50..140, over the field the same
    // keys left in both.
    ASSERT_NO_FATAL_FAILURE(type({Escape}, 660));
    ASSERT_NO_FATAL_FAILURE(expectStage("game over", runner_->atPoll(661), Region::OutsideAlienBand));
    ASSERT_NO_FATAL_FAILURE(type({Space}, 661));
    ASSERT_NO_FATAL_FAILURE(expectStage("prompt", runner_->atPoll(662), Region::Whole));

    ASSERT_NO_FATAL_FAILURE(type({No}, 662));
    const std::optional<RunnerShot> farewell = runner_->atEnd();
    ASSERT_TRUE(farewell.has_value());
    EXPECT_NE(runner_->output().find(" stop=farewell"), std::string::npos) << runner_->output();
    ASSERT_EQ(farewell->picture.width, TextWidth);
    ASSERT_EQ(farewell->picture.height, TextHeight);
    ASSERT_NO_FATAL_FAILURE(expectStage("farewell", farewell, Region::Whole, 10s));
    expectFarewellEnd();
    EXPECT_EQ(readFile(gameFolder_ / "orscore.hi"), FreshHighScore) << "a game of 0 points saved the high score";
}

TEST_F(WholeGame, AnsweringJStartsAFreshFirstLevel) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    std::uint32_t starColour = 0;
    ASSERT_NO_FATAL_FAILURE(playFromTheTitle(starColour));

    // A hit on the first alien, so that the next game has something to
    // reset: from the ship's start, a shot fired with the alien's left edge
    // at 69..109 hits it. The window's shot is timed from two captures to
    // come at 89; a miss is tried again.
    runner_->add(80, Space.script);
    const std::optional<RunnerShot> hit = runner_->atPoll(140);
    ASSERT_TRUE(hit.has_value());
    bool scored = false;
    for (int attempt = 0; attempt < 3 && !scored; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(fireWhenAlienAt(89, starColour));
        watch(
            GraphicsWidth, GraphicsHeight,
            [&](const Capture& screen) { return differences(screen, hit->picture, Region::StatusLine) == 0; }, 2s,
            scored);
    }
    ASSERT_TRUE(scored) << "no shot hit the first alien";

    ASSERT_NO_FATAL_FAILURE(type({Escape}, 150));
    ASSERT_NO_FATAL_FAILURE(type({Space}, 151));
    // Congratulation and the new high score, then the prompt.
    ASSERT_NO_FATAL_FAILURE(expectStage("prompt after a new high score", runner_->atPoll(152), Region::Whole));

    ASSERT_NO_FATAL_FAILURE(type({Yes}, 152));
    ASSERT_NO_FATAL_FAILURE(expectStage("announcement of the new game", runner_->atPoll(153), Region::Whole));
    ASSERT_NO_FATAL_FAILURE(type({Space}, 153));
    // SCORE 0, HIGH 10, 5 lives, and the ship back at 139.
    const std::optional<RunnerShot> replay = runner_->atPoll(155);
    ASSERT_TRUE(replay.has_value());
    EXPECT_NE(runner_->output().find(" score=0 highScore=10 lives=5 "), std::string::npos) << runner_->output();
    ASSERT_NO_FATAL_FAILURE(expectStage("play screen of the new game", replay, Region::OutsideAlienBand));

    ASSERT_NO_FATAL_FAILURE(type({Escape, Space, No}, 160));
    expectFarewellEnd();
    const std::optional<RunnerShot> end = runner_->atEnd();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(storedHighScore(readFile(runner_->folder() / "orscore.hi")), 10);
    EXPECT_EQ(storedHighScore(readFile(gameFolder_ / "orscore.hi")), 10);
}

// A game played with real keys while recording, then the recording replayed
// by the runner and in the window: both come to the recorded end with the
// same last screen and the same saved high score, and the window's replay
// leaves its folder's high score alone.
TEST_F(WholeGame, ARecordingReplaysToTheSameEnd) {
    const fs::path recording = folder_ / "run.keys";
    ASSERT_NO_FATAL_FAILURE(startGame({"--record", recording.string()}));
    std::uint32_t starColour = 0;
    ASSERT_NO_FATAL_FAILURE(playFromTheTitle(starColour));
    // A shot timed to hit the first alien (a miss replays just as well),
    // then moves and shots whenever they come, and out.
    ASSERT_NO_FATAL_FAILURE(fireWhenAlienAt(89, starColour));
    std::this_thread::sleep_for(1500ms);
    ASSERT_NO_FATAL_FAILURE(type({Right, Right, Space, Left, Space}, 1000));
    std::this_thread::sleep_for(1500ms);
    // The game-over screen, then the high-score screen with its prompt,
    // which shows the score: watched until the answer.
    ASSERT_NO_FATAL_FAILURE(type({Escape, Space}, 2000));
    const std::vector<Capture> beforeTheAnswer = graphicsScreens(8s);
    ASSERT_NO_FATAL_FAILURE(type({No}, 2002));
    const std::optional<Capture> played = lastTextScreen(20s);
    ASSERT_NO_FATAL_FAILURE(expectFarewellEnd());

    const std::string keys = readFile(recording);
    ASSERT_TRUE(keys.starts_with("# Orbit Ranger recording\n# version ")) << keys;
    const std::size_t end = keys.find("# end ");
    ASSERT_NE(end, std::string::npos) << keys;
    const std::string polls = keys.substr(end + 6, keys.find(' ', end + 6) - end - 6);
    const std::string playedHighScore = readFile(gameFolder_ / "orscore.hi");

    // Another high score in the runner's folder: the recording's header
    // decides where the replay starts.
    const std::string otherHighScore = "\xFD\x00\x00\x36\x00\x0A\x00\x99\x00\x01\x00\x00\x00\x00\x00\x00\x00"s;
    const Replayed replayed = replayInRunner(recording, otherHighScore);
    EXPECT_TRUE(replayed.summary.starts_with("polls=" + polls + " ")) << replayed.summary << "\n" << keys;
    EXPECT_NE(replayed.summary.find(" highScore=" + std::to_string(storedHighScore(playedHighScore)) + " "),
              std::string::npos)
        << replayed.summary;
    EXPECT_TRUE(replayed.summary.ends_with(" stop=farewell\n")) << replayed.summary;
    EXPECT_EQ(replayed.highScoreFile, playedHighScore == FreshHighScore ? otherHighScore : playedHighScore);
    ASSERT_TRUE(replayed.picture.has_value());
    ASSERT_TRUE(played.has_value()) << "the farewell was not captured (" << lastRefusal_ << ")";
    EXPECT_EQ(differences(*played, *replayed.picture, Region::Whole), 0);

    // The prompt, as the replay shows it before the recorded answer's poll.
    const std::size_t answer = keys.rfind("\npoll ", end - 1);
    ASSERT_NE(answer, std::string::npos);
    const std::string answerPoll = keys.substr(answer + 6, keys.find(' ', answer + 6) - answer - 6);
    const Replayed prompt = replayInRunner(recording, otherHighScore, answerPoll);
    ASSERT_TRUE(prompt.picture.has_value()) << prompt.summary;
    bool promptShown = false;
    for (const Capture& screen : beforeTheAnswer) promptShown = promptShown || differences(screen, *prompt.picture, Region::Whole) == 0;
    EXPECT_TRUE(promptShown) << "none of the " << beforeTheAnswer.size() << " screens before the answer was the replay's prompt";

    // The same recording in the window, in a folder with another high score.
    // (The window passes the prompt in about a tenth of a second: the
    // played game rested there until its answer, and a rest is no time in
    // the game. The runner's picture of it is checked above.)
    desktop_.reset();
    desktop_.emplace("1920x1200x24");
    ASSERT_TRUE(desktop_->displayReady());
    ASSERT_NO_FATAL_FAILURE(startGame({"--replay", recording.string()}, "replay"));
    writeFile(gameFolder_ / "orscore.hi", otherHighScore);
    ASSERT_NO_FATAL_FAILURE(
        expectStage("the replay's farewell", RunnerShot{*replayed.picture, {}}, Region::Whole, 60s));
    ASSERT_NO_FATAL_FAILURE(expectFarewellEnd());
    EXPECT_EQ(readFile(gameFolder_ / "orscore.hi"), otherHighScore) << "the replay saved a high score";
}

}  // namespace
}  // namespace e2e_test
