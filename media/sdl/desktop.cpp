// The desktop: one window, the program on its own thread, and on the main
// thread the window's events and the presentation at the display's refresh.
#include "media/sdl/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "media/input/input.h"
#include "media/platform.h"
#include "media/screen/display.h"
#include "media/screen/layout.h"
#include "media/sdl/audio.h"
#include "media/sdl/command_line.h"
#include "media/sdl/desktop_system.h"
#include "media/sdl/desktop_platform.h"
#include "media/sdl/display_loss.h"
#include "media/sdl/frame_schedule.h"
#include "media/sdl/keymap.h"
#include "media/sdl/present_log.h"
#include "media/sdl/presenter.h"
#include "media/sdl/run_recording.h"
#include "media/sdl/sdl_handles.h"
#include "media/sdl/settings.h"
#include "media/sdl/virtual_pad.h"
#include "media/sdl/window_controls.h"
#include "media/time/replay_speed.h"

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double DefaultRefreshHz = 60.0;
// How long after a key the window watches for its effect (see
// DesktopWindow::awaitingKeyEffect).
constexpr auto KeyEffectWait = std::chrono::milliseconds(50);
// How long a closed window waits for the program thread to notice.
constexpr auto CloseGrace = std::chrono::seconds(1);

double seconds(Clock::time_point t, Clock::time_point origin) {
    return std::chrono::duration<double>(t - origin).count();
}

Clock::time_point at(double s, Clock::time_point origin) {
    return origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// One line that ends the program before the game starts.
int stopWith(const std::string& sentence) {
    std::fprintf(stderr, "oranger: %s\n", sentence.c_str());
    sdl::tellThePlayer(sentence);
    return 1;
}

int failed(const char* what) { return stopWith(std::string(what) + ": " + SDL_GetError()); }

// SDL falls back to a display nobody sees when there is no real one; a game
// that cannot be seen should say so instead, unless that was asked for.
bool onInvisibleDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    return invisible && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr;
}

// The window's size outside fullscreen: the remembered one, or a whole
// multiple of 320x240 that fits the desktop.
Size windowedSize(const sdl::Settings& settings) {
    if (settings.windowWidth > 0 && settings.windowHeight > 0) {
        return {std::max(settings.windowWidth, 320), std::max(settings.windowHeight, 240)};
    }
    SDL_DisplayMode desktop{};
    Size desktopSize{1280, 960};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) desktopSize = {desktop.w, desktop.h};
    const int scale = initialWindowScale(desktopSize);
    return {320 * scale, 240 * scale};
}

// The window opens hidden: making its renderer may replace the system's
// window under it (for one that OpenGL can draw in), which would flash an
// empty window first.
sdl::WindowHandle openWindow(const sdl::Settings& settings, Size size) {
    const Uint32 fullscreen = settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    sdl::WindowHandle window(SDL_CreateWindow("Orbit Ranger", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              size.width, size.height,
                                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | fullscreen));
    if (window) SDL_SetWindowMinimumSize(window.get(), 320, 240);
    if (window && settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    return window;
}

double refreshPeriod(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        return 1.0 / mode.refresh_rate;
    }
    return 1.0 / DefaultRefreshHz;
}

bool isFullscreen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

// Fullscreen on and off. Out of fullscreen, SDL takes the window to keep the
// display's size until a window manager sizes it back; where none does (no
// window manager, or one that left the window as it was), every picture
// would be drawn for a window the size of the display, of which the window
// shows the top left corner. So leaving fullscreen gives the window back the
// size it had.
class FullscreenToggle {
public:
    // `windowed`: the window's size outside fullscreen.
    FullscreenToggle(SDL_Window* window, Size windowed) : window_(window), windowed_(windowed) {}

    // Returns whether the window is fullscreen now.
    bool toggle() {
        if (!isFullscreen(window_)) {
            SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_ShowCursor(SDL_DISABLE);
            return true;
        }
        SDL_SetWindowFullscreen(window_, 0);
        SDL_ShowCursor(SDL_ENABLE);
        Size now;
        SDL_GetWindowSize(window_, &now.width, &now.height);
        if (now != windowed_) SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
        return false;
    }

private:
    SDL_Window* window_;
    Size windowed_;
};

// Waits for window events, at most until `deadline`.
void waitForEvents(Clock::time_point deadline) {
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero()) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
    if (ms >= 2) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms - 1));
    } else {
        std::this_thread::sleep_until(deadline);
    }
}

class DesktopWindow {
public:
    // `windowed`: the window's size outside fullscreen.
    DesktopWindow(SDL_Window* window, Size windowed, sdl::Presenter& presenter, sdl::DesktopPlatform& platform,
                  sdl::WindowControls& controls, sdl::PresentLog& log, sdl::FrameSchedule schedule,
                  Clock::time_point origin, sdl::LiveRun* live)
        : window_(window), fullscreen_(window, windowed), presenter_(presenter), platform_(platform),
          controls_(controls), log_(log), schedule_(schedule), origin_(origin), live_(live),
          snapshot_(std::make_unique<DisplaySnapshot>()) {}

    // Runs until the program has finished or the window was closed.
    void run(const ProgramThread& program) {
        while (!program.finished() && !platform_.closed()) {
            handleEvents();
            if (platform_.closed()) break;
            if (live_) showLiveNews();
            controls_.padRepeats([this](std::string_view key) { typed(key); });
            const Clock::time_point now = Clock::now();
            const Clock::time_point due = controls_.wakeBy(at(schedule_.next(), origin_), now);
            if (now >= due) {
                if (log_.enabled()) log_.due(due, displayChanges());
                frame();
                schedule_.done(seconds(Clock::now(), origin_));
            } else if (awaitingKeyEffect(now)) {
                // Show the key's effect as soon as the program has drawn it.
                if (displayChanges() != shownChanges_) {
                    frame();
                    schedule_.restart(seconds(Clock::now(), origin_));
                    keyEffectUntil_ = now;
                } else {
                    waitForEvents(std::min(due, now + std::chrono::milliseconds(1)));
                }
            } else {
                waitForEvents(due);
            }
        }
    }

private:
    // Shortly after a key, when the last frame is a refresh period old, a
    // change goes to the screen at once rather than at the next grid point.
    bool awaitingKeyEffect(Clock::time_point now) const {
        return now < keyEffectUntil_ && seconds(now, lastPresent_) >= schedule_.period();
    }

    void frame() {
        sdl::PresentLog::FrameTimes times{Clock::now(), {}, {}};
        const bool changed = displayChanges() != shownChanges_ || persisted_;
        if (controls_.overlay().changed(times.start)) dirty_ = true;
        if (changed) {
            takeSnapshot(*snapshot_);
            shownChanges_ = snapshot_->changes;
            persisted_ = presenter_.take(*snapshot_);
        }
        if (changed || dirty_) {
            times.taken = Clock::now();
            const Rect picture = presenter_.draw();
            if (controls_.overlay().draw(presenter_.renderer(), picture, times.start)) presenter_.drawnOver();
            times.drawn = Clock::now();
            presenter_.show();
            log_.presented(shownChanges_, times);
            dirty_ = false;
            lastPresent_ = Clock::now();
        }
    }

    void handleEvents() {
        SDL_GameControllerUpdate();  // pads are polled here, not inside SDL's waits
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // A key's character comes as the event right after the key: a
            // dropped key's is dropped with it.
            const bool afterDroppedKey = std::exchange(keyDropped_, false);
            switch (event.type) {
            case SDL_QUIT:
                platform_.close();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) platform_.close();
                windowEvent(event.window);
                presenter_.drawAllAgain();
                if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                    // Another display may refresh at another rate.
                    schedule_ = sdl::FrameSchedule(refreshPeriod(window_), seconds(Clock::now(), origin_));
                }
                dirty_ = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                presenter_.resetTextures();
                dirty_ = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
                dirty_ = true;
                break;
            case SDL_KEYDOWN:
                keyDown(event.key);
                break;
            case SDL_KEYUP:
                windowKeys_.keyUp(event.key.keysym.scancode);
                break;
            case SDL_TEXTINPUT:
                if (afterDroppedKey) break;
                for (const std::string& key : sdl::textInputKeys(event.text.text)) typed(key);
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                if (event.type == SDL_CONTROLLERBUTTONDOWN) log_.keyArrived();
                controls_.padEvent(event, [this](std::string_view key) { typed(key); });
                break;
            default:
                break;
            }
        }
    }

    // What the board said of the live run goes to the overlay line.
    void showLiveNews() {
        for (std::string& message : live_->takeMessages()) controls_.overlay().showMessage(std::move(message), Clock::now());
    }

    // Ctrl+L stops going live; the game goes on.
    bool stopsLive(const SDL_KeyboardEvent& key) const {
        return live_ && key.keysym.scancode == SDL_SCANCODE_L && (key.keysym.mod & KMOD_CTRL) != 0 &&
               (key.keysym.mod & KMOD_ALT) == 0;
    }

    void keyDown(const SDL_KeyboardEvent& key) {
        log_.keyArrived();
        if (stopsLive(key)) {
            if (key.repeat == 0) live_->stop();
            return;
        }
        const sdl::KeyAction action = sdl::keyDownAction(key.keysym.scancode, key.keysym.mod);
        if (!windowKeys_.keyDown(key.keysym.scancode, action, key.repeat != 0)) {
            keyDropped_ = true;
            return;
        }
        switch (action.kind) {
        case sdl::KeyAction::Kind::ToggleFullscreen:
            if (key.repeat == 0) controls_.fullscreenChanged(fullscreen_.toggle());
            dirty_ = true;
            break;
        case sdl::KeyAction::Kind::TogglePause:
            if (key.repeat == 0) controls_.togglePause();
            break;
        case sdl::KeyAction::Kind::VolumeUp:
            controls_.changeVolume(1);
            break;
        case sdl::KeyAction::Kind::VolumeDown:
            controls_.changeVolume(-1);
            break;
        case sdl::KeyAction::Kind::Mute:
            if (key.repeat == 0) controls_.toggleMute();
            break;
        case sdl::KeyAction::Kind::Screenshot:
            if (key.repeat == 0) controls_.screenshot(*snapshot_);
            break;
        case sdl::KeyAction::Kind::Key:
            typed(action.value);
            break;
        case sdl::KeyAction::Kind::Nothing:
            break;
        }
    }

    // Focus and size: a window in the background pauses; a size taken
    // outside fullscreen is remembered.
    void windowEvent(const SDL_WindowEvent& event) {
        switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            controls_.setUnfocused(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            controls_.setUnfocused(false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!isFullscreen(window_)) controls_.windowResized(event.data1, event.data2);
            break;
        default:
            break;
        }
    }

    // Keys typed while paused are dropped: the player is away from the game.
    void typed(std::string_view key) {
        // During a replay the player's keys stay out of the game; ESC ends it
        // and the speed keys set its speed.
        if (playerKeysIgnored()) {
            if (key == "\x1B") platform_.close();
            if (const std::optional<double> speed = replaySpeedForKey(key)) platform_.setSpeed(*speed);
            return;
        }
        if (controls_.paused()) return;
        keyEffectUntil_ = Clock::now() + KeyEffectWait;
        pushKey(key);
        platform_.keyPressed();
    }

    SDL_Window* window_;
    FullscreenToggle fullscreen_;
    sdl::Presenter& presenter_;
    sdl::DesktopPlatform& platform_;
    sdl::WindowControls& controls_;
    sdl::PresentLog& log_;
    sdl::FrameSchedule schedule_;
    Clock::time_point origin_;
    sdl::LiveRun* live_;
    std::unique_ptr<DisplaySnapshot> snapshot_;
    std::uint64_t shownChanges_ = ~std::uint64_t{0};
    bool persisted_ = false;
    bool dirty_ = true;
    Clock::time_point lastPresent_{};
    Clock::time_point keyEffectUntil_{};
    sdl::WindowKeysHeld windowKeys_;
    bool keyDropped_ = false;  // the last event was a key dropped by windowKeys_
};

}  // namespace

int runDesktop(void (*program)(), int argc, const char* const* argv) {
    sdl::useStartingConsole();
    sdl::CommandLine commandLine = sdl::parseCommandLine({argv + 1, static_cast<std::size_t>(argc - 1)});
    switch (commandLine.outcome) {
    case sdl::CommandLine::Outcome::Help:
        std::fputs(sdl::usageText().c_str(), stdout);
        return 0;
    case sdl::CommandLine::Outcome::Version:
        std::puts("oranger " ORANGER_VERSION);
        return 0;
    case sdl::CommandLine::Outcome::Error:
        std::fprintf(stderr, "oranger: %s\n%s", commandLine.error.c_str(), sdl::usageText().c_str());
        return 2;
    case sdl::CommandLine::Outcome::Run:
        break;
    }
    if (const std::string error = sdl::enterGameFolder(commandLine.options); !error.empty()) return stopWith(error);

    sdl::RunRecording recording(commandLine.options);
    if (!recording.error().empty()) {
        std::fprintf(stderr, "oranger: %s\n", recording.error().c_str());
        return 2;
    }

    const std::string settingsPath = sdl::settingsPath();
    const sdl::Settings remembered = sdl::loadSettings(settingsPath);
    sdl::RunSettings settings(settingsPath, remembered, sdl::settingsForRun(remembered, commandLine.options));

    // SDL would look at the pads every millisecond of every wait; the window
    // looks at them itself, as often as WindowControls::wakeBy says.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    sdl::SdlSession session(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!session.ok()) return failed("cannot start the display");
    if (onInvisibleDisplay()) return stopWith("no display to open the window on");
    sdl::stopCleanlyWhenTheDisplayGoes();

    // Without pads the game is played from the keyboard as before.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    const auto virtualPad = sdl::VirtualPadScript::fromEnvironment();
    const Size windowed = windowedSize(settings.current());
    sdl::WindowHandle window = openWindow(settings.current(), windowed);
    if (!window) return failed("cannot open the window");
    sdl::Presenter presenter(window.get());
    if (!presenter.ok()) return failed("cannot draw in the window");
    SDL_ShowWindow(window.get());

    const double period = refreshPeriod(window.get());
    SDL_StartTextInput();

    const Clock::time_point origin = Clock::now();
    sdl::PresentLog log(origin);
    log.started(presenter.rendererName(), presenter.vsync(), 1.0 / period, presenter.way(), presenter.device());
    AudioPlayer audio(origin);
    sdl::DesktopPlatform platform(audio, origin, period);
    sdl::WindowControls controls(audio, platform, settings, origin);
    if (recording.replaying()) {
        platform.setBeforePoll([&recording](std::uint64_t n) { recording.beforePoll(n); });
        platform.setRecordedRests([&recording](std::uint64_t n) { return recording.restBefore(n); });
        platform.setSpeed(commandLine.options.replaySpeed.value_or(1.0));
    }
    ProgramThread thread(platform, program);
    DesktopWindow desktop(window.get(), windowed, presenter, platform, controls, log, sdl::FrameSchedule(period, 0.0),
                          origin, recording.live());
    desktop.run(thread);
    controls.rememberWindowSize();

    if (platform.closed()) {
        // The window goes at once; the program ends at its next step.
        SDL_HideWindow(window.get());
        const Clock::time_point deadline = Clock::now() + CloseGrace;
        while (!thread.finished() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!thread.finished()) {
            recording.finish(ProgramEnd{0, "closed"});
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    const ProgramEnd end = thread.join();
    recording.finish(end);
    return end.status;
}

}  // namespace media
