/*
 * Carries out the window's own controls and keeps the audio gain, the platform's pause, the
 * overlay and the stored settings in step. Pause holds two independent flags, combined by
 * paused(), and each change pushes the result through applyPause(). Volume and mute first write
 * RunSettings, then applyVolume() sets the gain and shows the level on the overlay. A new window
 * size is held in windowSize_ until rememberWindowSize() writes it. wakeBy() merges the next
 * frame's deadline with the overlay's next change, pad polling and pad repeat times, which count
 * in seconds from origin_.
 */
#include "media/sdl/window_controls.h"

#include <algorithm>
#include <ctime>

#include "media/sdl/screenshot.h"

namespace media::sdl {

namespace {

// How often the window looks at the pads: half a frame in play, a
// few times a second in a pause.
constexpr auto PadPoll = std::chrono::milliseconds(8);
constexpr auto PausedWake = std::chrono::milliseconds(50);

// The settings store milliseconds; Gamepads takes seconds, e.g. 500 ms becomes 0.5.
RepeatTiming repeatTiming(const Settings& settings) {
    return {settings.padRepeatDelayMs / 1000.0, settings.padRepeatIntervalMs / 1000.0};
}

}  // namespace

// Out-of-range volumes are clamped first, so the gain stays within 0..1; half of MaxVolume gives
// 0.25.
float volumeGain(int volume, bool mute) {
    if (mute) return 0.0f;
    const float level = static_cast<float>(std::clamp(volume, 0, MaxVolume)) / MaxVolume;
    return level * level;
}

WindowControls::WindowControls(AudioPlayer& audio, DesktopPlatform& platform, RunSettings& settings,
                               Clock::time_point origin)
    : audio_(audio), platform_(platform), settings_(settings), origin_(origin),
      pads_(repeatTiming(settings.current())) {
    // Applies the stored volume at start without showing it on the overlay.
    audio_.setGain(volumeGain(settings.current().volume, settings.current().mute));
}

void WindowControls::togglePause() {
    // Toggles only the by-hand reason; an unfocused window stays paused either way.
    byHand_ = !byHand_;
    applyPause();
}

void WindowControls::setUnfocused(bool unfocused) {
    unfocused_ = unfocused;
    applyPause();
}

void WindowControls::applyPause() {
    platform_.setPaused(paused());
    overlay_.setPaused(paused());
}

void WindowControls::changeVolume(int steps) {
    // Clamped before storing, so repeated steps past either end leave the volume there.
    const int volume = std::clamp(settings_.current().volume + steps, 0, MaxVolume);
    settings_.change([&](Settings& s) { s.volume = volume; });
    // Turning the volume up also ends a mute.
    if (steps > 0 && settings_.current().mute) settings_.change([](Settings& s) { s.mute = false; });
    applyVolume();
}

void WindowControls::toggleMute() {
    const bool mute = !settings_.current().mute;
    settings_.change([&](Settings& s) { s.mute = mute; });
    applyVolume();
}

void WindowControls::applyVolume() {
    const Settings& s = settings_.current();
    audio_.setGain(volumeGain(s.volume, s.mute));
    overlay_.showVolume(s.volume, s.mute, Clock::now());
}

void WindowControls::fullscreenChanged(bool fullscreen) {
    settings_.change([&](Settings& s) { s.fullscreen = fullscreen; });
}

void WindowControls::windowResized(int width, int height) {
    const Settings& s = settings_.current();
    // A size equal to the stored one is not recorded, and any size recorded before it is left
    // pending.
    if (width != s.windowWidth || height != s.windowHeight) windowSize_ = {width, height};
}

void WindowControls::rememberWindowSize() {
    // Nothing changed since the last call, so nothing is written.
    if (!windowSize_) return;
    const std::pair<int, int> size = *windowSize_;
    settings_.change([&size](Settings& s) {
        s.windowWidth = size.first;
        s.windowHeight = size.second;
    });
    windowSize_.reset();
}

void WindowControls::screenshot(const DisplaySnapshot& snapshot) {
    const SavedScreenshot saved = saveScreenshot(screenshotPicture(snapshot), screenshotFolder(), std::time(nullptr));
    if (saved.error.empty()) {
        // With no slash, npos + 1 wraps to 0 and the whole path is shown.
        const std::size_t slash = saved.path.rfind('/');
        overlay_.showMessage("SAVED " + saved.path.substr(slash + 1), Clock::now());
    } else {
        overlay_.showMessage("SCREENSHOT FAILED: " + saved.error, Clock::now());
    }
}

void WindowControls::padWindowAction(PadAction::Kind kind) {
    switch (kind) {
    case PadAction::Kind::Pause:
        togglePause();
        break;
    case PadAction::Kind::VolumeUp:
        changeVolume(1);
        break;
    case PadAction::Kind::VolumeDown:
        changeVolume(-1);
        break;
    case PadAction::Kind::Mute:
        toggleMute();
        break;
    // Key actions are sent to the typing callback by runPad() and never reach here.
    case PadAction::Kind::Key:
    case PadAction::Kind::Nothing:
        break;
    }
}

WindowControls::Clock::time_point WindowControls::wakeBy(Clock::time_point due, Clock::time_point now) const {
    // This replaces due rather than bounding it, so a paused window may sleep past the frame
    // deadline, up to 50 ms or the overlay's next change.
    if (paused() && !overlay_.changed(now)) due = std::min(overlay_.nextChange(), now + PausedWake);
    // Pads are polled only while at least one is connected: every 8 ms in play, every 50 ms
    // paused.
    if (pads_.connected() > 0) due = std::min(due, now + (paused() ? PausedWake : PadPoll));
    if (const std::optional<double> repeat = pads_.nextRepeat()) {
        // Repeat times are seconds from origin_, turned back into a steady_clock time point.
        due = std::min(due, origin_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*repeat)));
    }
    return due;
}

}  // namespace media::sdl
