// The window's own controls beside the game: pause (by hand, or while the
// window has no focus), volume and mute, screenshots and the game pads,
// with the settings they change remembered. None of them reaches the game.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "media/input/pad.h"
#include "media/screen/display.h"
#include "media/sdl/audio.h"
#include "media/sdl/desktop_platform.h"
#include "media/sdl/gamepads.h"
#include "media/sdl/overlay.h"
#include "media/sdl/settings.h"

namespace media::sdl {

class WindowControls {
public:
    using Clock = std::chrono::steady_clock;

    // `origin`: the real time from which the pads' repeat times count.
    WindowControls(AudioPlayer& audio, DesktopPlatform& platform, RunSettings& settings, Clock::time_point origin);

    // ---- Pause: either reason holds the program.
    void togglePause();
    void setUnfocused(bool unfocused);
    bool paused() const { return byHand_ || unfocused_; }

    // ---- Volume, in steps of one; mute on and off.
    void changeVolume(int steps);
    void toggleMute();

    // ---- Remembered window state.
    void fullscreenChanged(bool fullscreen);
    // The window took this size (in window coordinates) outside fullscreen.
    void windowResized(int width, int height);
    // Writes a size taken since the last call (at the end of the run).
    void rememberWindowSize();

    // Saves `snapshot`'s picture as a screenshot and tells how that went.
    void screenshot(const DisplaySnapshot& snapshot);

    // ---- Pads: an event, or the repeats due now. Key values go to `type`.
    template <typename Type>
    void padEvent(const SDL_Event& event, Type type) {
        std::vector<PadAction> actions;
        pads_.handle(event, seconds(Clock::now()), actions);
        for (const PadAction& action : actions) runPad(action, type);
    }
    template <typename Type>
    void padRepeats(Type type) {
        std::vector<PadAction> actions;
        pads_.repeat(seconds(Clock::now()), actions);
        for (const PadAction& action : actions) runPad(action, type);
    }
    // The latest time the window may wait for events until, given the next
    // frame is `due`: sooner for a pad's repeat or to look at the pads;
    // later while paused with nothing to show, so that a pause costs
    // next to no CPU.
    Clock::time_point wakeBy(Clock::time_point due, Clock::time_point now) const;

    Overlay& overlay() { return overlay_; }

private:
    template <typename Type>
    void runPad(const PadAction& action, Type type) {
        if (action.kind == PadAction::Kind::Key) {
            type(action.key);
        } else {
            padWindowAction(action.kind);
        }
    }
    void padWindowAction(PadAction::Kind kind);
    void applyPause();
    void applyVolume();
    double seconds(Clock::time_point t) const { return std::chrono::duration<double>(t - origin_).count(); }

    AudioPlayer& audio_;
    DesktopPlatform& platform_;
    RunSettings& settings_;
    Clock::time_point origin_;
    Gamepads pads_;
    Overlay overlay_;
    bool byHand_ = false;
    bool unfocused_ = false;
    std::optional<std::pair<int, int>> windowSize_;
};

// The output gain of a volume step: a square law, so the steps sound even.
float volumeGain(int volume, bool mute);

}  // namespace media::sdl
