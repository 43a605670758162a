// The window's own controls without a window: the two reasons for a pause,
// the volume's steps and mute, and which of them the settings file keeps.
#include "media/sdl/window_controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace media::sdl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Controls : public ::testing::Test {
protected:
    // SDL_AUDIODRIVER names no real driver, so SDL cannot open an audio device for these tests.
    Controls() {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        char pattern[] = "/tmp/oranger-controls-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    // controls_ was built on *settings_, so it goes first, and both are gone before the folder and
    // its file are removed.
    ~Controls() override {
        controls_.reset();
        settings_.reset();
        fs::remove_all(folder_);
    }

    // Controls for a run whose command line asked for `current`.
    void start(const Settings& remembered, const Settings& current) {
        settings_.emplace(path().string(), remembered, current);
        controls_.emplace(audio_, platform_, *settings_, origin_);
    }
    fs::path path() const { return folder_ / "settings.ini"; }

    // origin_ is declared before audio_ and platform_, which are built from it, so it is set
    // first.
    const Clock::time_point origin_ = Clock::now();
    AudioPlayer audio_{origin_};
    DesktopPlatform platform_{audio_, origin_, 1.0 / 60};
    fs::path folder_;
    std::optional<RunSettings> settings_;
    std::optional<WindowControls> controls_;
};

// Pausing by hand and losing the focus are kept apart: the game runs only when neither holds.
TEST_F(Controls, PauseHoldsWhileEitherReasonHolds) {
    start({}, {});
    controls_->setUnfocused(true);
    controls_->togglePause();
    EXPECT_TRUE(platform_.paused());
    controls_->setUnfocused(false);
    EXPECT_TRUE(platform_.paused()) << "paused by hand: the focus coming back does not end it";
    controls_->togglePause();
    EXPECT_FALSE(platform_.paused());
    controls_->togglePause();
    controls_->togglePause();
    controls_->setUnfocused(true);
    EXPECT_TRUE(platform_.paused());
    controls_->setUnfocused(false);
    EXPECT_FALSE(platform_.paused());
    EXPECT_FALSE(fs::exists(path())) << "a pause is not a setting";
}

// The file staying absent shows that the default volume is already MaxVolume: the steps up stay
// clamped and only end the command line's mute, which the file never held.
TEST_F(Controls, VolumeStepsStopAtTheEndsAndTurningItUpEndsAMute) {
    Settings muted;
    muted.mute = true;
    start({}, muted);  // --mute on the command line
    for (int i = 0; i < 3; ++i) controls_->changeVolume(1);
    EXPECT_EQ(settings_->current().volume, MaxVolume);
    EXPECT_FALSE(settings_->current().mute);
    EXPECT_FALSE(fs::exists(path())) << "nothing the file holds has changed";

    // Two steps more than needed, to show that the volume stops at 0.
    for (int i = 0; i < MaxVolume + 2; ++i) controls_->changeVolume(-1);
    EXPECT_EQ(settings_->current().volume, 0);
    // Muting at volume 0 changes the remembered settings, so this is written.
    controls_->toggleMute();
    controls_->changeVolume(-1);
    EXPECT_TRUE(settings_->current().mute) << "turning it down keeps the mute";
    Settings expected;
    expected.volume = 0;
    expected.mute = true;
    EXPECT_EQ(loadSettings(path().string()), expected);
}

// volumeGain(5) being 0.25 fits (5 / MaxVolume)^2 only with a MaxVolume of 10.
TEST(VolumeGain, FollowsASquareLawAndMuteSilences) {
    EXPECT_FLOAT_EQ(volumeGain(MaxVolume, false), 1.0f);
    EXPECT_FLOAT_EQ(volumeGain(5, false), 0.25f);
    EXPECT_FLOAT_EQ(volumeGain(0, false), 0.0f);
    EXPECT_FLOAT_EQ(volumeGain(MaxVolume, true), 0.0f);
}

}  // namespace
}  // namespace media::sdl
