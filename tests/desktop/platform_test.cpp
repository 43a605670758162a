// The desktop platform's waits against the real clock: they last as long as
// the virtual clock says, and the window's close or a key ends them at once.
#include "media/sdl/desktop_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>

namespace media::sdl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double Frame = 1.0 / 60;

class DesktopPlatformTest : public ::testing::Test {
protected:
    DesktopPlatformTest() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio.emplace(origin);
        platform.emplace(*audio, origin, Frame);
    }

    // Runs `step` on its own thread, as the program thread would, and gives
    // how it ended: nullopt when it returned, else the ProgramEnd.
    template <typename Step>
    std::future<std::optional<ProgramEnd>> onProgramThread(Step step) {
        return std::async(std::launch::async, [step]() -> std::optional<ProgramEnd> {
            try {
                step();
                return std::nullopt;
            } catch (const ProgramEnd& end) {
                return end;
            }
        });
    }

    const Clock::time_point origin = Clock::now();
    std::optional<AudioPlayer> audio;
    std::optional<DesktopPlatform> platform;
};

TEST_F(DesktopPlatformTest, AdvanceSleepsUntilRealTimeReachesVirtualTime) {
    platform->advanceTo(0.2);
    const double elapsed = std::chrono::duration<double>(Clock::now() - origin).count();
    EXPECT_GE(elapsed, 0.2);
    EXPECT_LT(elapsed, 0.5);
}

TEST_F(DesktopPlatformTest, CloseEndsALongSleepAtOnceWithStatusZero) {
    auto program = onProgramThread([this] { platform->advanceTo(30.0); });
    ASSERT_EQ(program.wait_for(100ms), std::future_status::timeout);
    const Clock::time_point closed = Clock::now();
    platform->close();
    ASSERT_EQ(program.wait_for(200ms), std::future_status::ready);
    EXPECT_LT(Clock::now() - closed, 200ms);
    const std::optional<ProgramEnd> end = program.get();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, 0);
    EXPECT_EQ(end->reason, "closed");
}

TEST_F(DesktopPlatformTest, AfterCloseEveryStepEndsTheProgram) {
    platform->close();
    for (auto step : {+[](DesktopPlatform& p) { p.advanceTo(0.0); }, +[](DesktopPlatform& p) { p.beforePoll(1); },
                      +[](DesktopPlatform& p) { p.waitForSound(0.0, [] { return false; }); }}) {
        EXPECT_THROW(step(*platform), ProgramEnd);
    }
}

TEST_F(DesktopPlatformTest, CloseReleasesASoundWait) {
    auto program = onProgramThread([this] { platform->waitForSound(0.0, [] { return false; }); });
    ASSERT_EQ(program.wait_for(100ms), std::future_status::timeout);
    platform->close();
    ASSERT_EQ(program.wait_for(200ms), std::future_status::ready);
    EXPECT_TRUE(program.get().has_value());
}

TEST_F(DesktopPlatformTest, FatalReportWaitsForAKeyPressedAfterIt) {
    platform->keyPressed();  // before the report: does not count
    auto report = onProgramThread([this] { platform->fatalShown("File not found"); });
    ASSERT_EQ(report.wait_for(150ms), std::future_status::timeout);
    platform->keyPressed();
    ASSERT_EQ(report.wait_for(200ms), std::future_status::ready);
    EXPECT_FALSE(report.get().has_value()) << "the report returns; the fatal stop ends the program";
}

TEST_F(DesktopPlatformTest, FatalReportAlsoEndsWhenTheWindowCloses) {
    auto report = onProgramThread([this] { platform->fatalShown("Disk full"); });
    ASSERT_EQ(report.wait_for(100ms), std::future_status::timeout);
    platform->close();
    ASSERT_EQ(report.wait_for(200ms), std::future_status::ready);
    EXPECT_FALSE(report.get().has_value());
}

}  // namespace
}  // namespace media::sdl
