// A few seconds of play in a real window on a virtual X server, with the
// present log on: nearly every refresh that has a change to show must show
// it in time, and a frame must cost a small part of a refresh. The bounds
// are generous, as the machine may be busy with other work; they catch a
// window that falls behind the display (a frame that costs more than a
// refresh, a grid that drifts or halves) or whose frames grew costly. A
// busy machine shows in the slowest frames, so the usual frame is held to
// half a refresh and only the slowest to a whole one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_window.h"
#include "process.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// At most this share of the refreshes with a change may be late.
constexpr double LateBoundPercent = 10.0;
// A frame's usual cost (the median) stays under half a refresh, and the 99th
// percentile under a whole one.
constexpr double CostMedianBoundMs = 8.0;
constexpr double CostP99BoundMs = 1000.0 / 60;
// Play is measured for this long, from half a second after the key.
constexpr double PlaySeconds = 7.0;

// The time of the last key event in a present log, in seconds.
double lastKey(const fs::path& log) {
    std::ifstream in(log);
    double last = -1;
    for (std::string word; in >> word;) {
        if (word == "key") {
            long long micros = 0;
            in >> micros;
            last = static_cast<double>(micros) / 1e6;
        }
    }
    return last;
}

struct LateFrames {
    int late = -1, withChange = -1;
    double percent = 100;
    double costMedian = 1000, costP99 = 1000;  // ms
};

// stats.py's late frames between `from` and `to` seconds of the log.
LateFrames lateFrames(const fs::path& log, double from, double to, const fs::path& output) {
    const std::vector<std::string> argv{"python3", STATS_PY, "frames", log.string(), std::to_string(from),
                                        std::to_string(to)};
    const auto status = runCommand(argv, {}, 30s, output.string());
    LateFrames figures;
    if (status != 0) return figures;
    const std::string figuresText = readFile(output);
    std::sscanf(figuresText.c_str(), "late=%d/%d late_pct=%lf", &figures.late, &figures.withChange,
                &figures.percent);
    const auto cost = figuresText.find("\ncost ");
    if (cost != std::string::npos) {
        std::sscanf(figuresText.c_str() + cost, "\ncost median_ms=%lf p99_ms=%lf", &figures.costMedian,
                    &figures.costP99);
    }
    return figures;
}

TEST(WindowPacing, FewFramesOfPlayAreLate) {
    if (const auto missing = missingForWindowTests(ORSIM_BIN, ORANGER_BIN, ORANGER_BANK_DIR)) GTEST_SKIP() << *missing;
    if (!inPath("python3")) GTEST_SKIP() << "python3 is not installed";
    char pattern[] = "/tmp/oranger-pacing-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path run = stageGameFolder(folder / "run", ORANGER_BANK_DIR);
    const fs::path log = folder / "present.log";

    GameWindow desktop;
    ASSERT_TRUE(desktop.displayReady()) << "Xvfb did not start";
    desktop.start({ORANGER_BIN}, {"ORANGER_PRESENT_LOG=" + log.string()}, run.string(),
                  (folder / "oranger.out").string());
    const auto window = desktop.waitForWindow(10s, 50ms);
    ASSERT_TRUE(window.has_value()) << "no window appeared";
    const std::string id = std::to_string(*window);
    ASSERT_EQ(desktop.xdotool({"windowfocus", "--sync", id}, 5s), 0);
    // The intro's key and the title's; then the level's announcement waits
    // for the key that starts play.
    ASSERT_EQ(desktop.xdotool({"key", "--delay", "50", "x", "space"}, 5s), 0);
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(desktop.xdotool({"key", "space"}, 5s), 0);
    std::this_thread::sleep_for(300ms);
    const double played = lastKey(log);
    ASSERT_GE(played, 0) << "no key in the present log";
    // Moving and firing, so that the ship, its beams and the alien change
    // the picture on every refresh.
    std::vector<std::string> keys{"key", "--delay", "120"};
    for (int i = 0; i < 10; ++i) keys.insert(keys.end(), {"Right", "Right", "space", "Left", "Left", "space"});
    ASSERT_EQ(desktop.xdotool(keys, 20s), 0);
    std::this_thread::sleep_for(500ms);

    const LateFrames figures = lateFrames(log, played + 0.5, played + 0.5 + PlaySeconds, folder / "stats.out");
    ASSERT_GE(figures.withChange, 0) << "stats.py failed: " << readFile(folder / "stats.out");
    std::printf("late frames: %d of %d refreshes with a change (%.1f %%), frame cost median %.2f ms, p99 %.2f ms\n",
                figures.late, figures.withChange, figures.percent, figures.costMedian, figures.costP99);
    EXPECT_GE(figures.withChange, static_cast<int>(PlaySeconds * 60 / 2)) << "play did not change the picture";
    EXPECT_LE(figures.percent, LateBoundPercent)
        << figures.late << " of " << figures.withChange << " refreshes with a change were late; log kept in " << log;
    EXPECT_LE(figures.costMedian, CostMedianBoundMs) << "log kept in " << log;
    EXPECT_LE(figures.costP99, CostP99BoundMs) << "log kept in " << log;
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
}  // namespace desktop_test
