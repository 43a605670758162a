// The desktop: one window, the program on its own thread, and on the main
// thread the window's events and the presentation at the display's refresh.
#include "media/sdl/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "media/input/input.h"
#include "media/platform.h"
#include "media/screen/display.h"
#include "media/screen/layout.h"
#include "media/sdl/audio.h"
#include "media/sdl/desktop_platform.h"
#include "media/sdl/frame_schedule.h"
#include "media/sdl/keymap.h"
#include "media/sdl/present_log.h"
#include "media/sdl/presenter.h"
#include "media/sdl/sdl_handles.h"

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

int failed(const char* what) {
    std::fprintf(stderr, "oranger: %s: %s\n", what, SDL_GetError());
    return 1;
}

// SDL falls back to a display nobody sees when there is no real one; a game
// that cannot be seen should say so instead, unless that was asked for.
bool onInvisibleDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    return invisible && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr;
}

sdl::WindowHandle openWindow() {
    SDL_DisplayMode desktop{};
    Size desktopSize{1280, 960};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) desktopSize = {desktop.w, desktop.h};
    const int scale = initialWindowScale(desktopSize);
    sdl::WindowHandle window(SDL_CreateWindow("Orbit Ranger", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              320 * scale, 240 * scale,
                                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (window) SDL_SetWindowMinimumSize(window.get(), 320, 240);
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

void toggleFullscreen(SDL_Window* window) {
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
}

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
    DesktopWindow(SDL_Window* window, sdl::Presenter& presenter, sdl::DesktopPlatform& platform,
                  sdl::PresentLog& log, sdl::FrameSchedule schedule, Clock::time_point origin)
        : window_(window), presenter_(presenter), platform_(platform), log_(log), schedule_(schedule),
          origin_(origin), snapshot_(std::make_unique<DisplaySnapshot>()) {}

    // Runs until the program has finished or the window was closed.
    void run(const ProgramThread& program) {
        while (!program.finished() && !platform_.closed()) {
            handleEvents();
            if (platform_.closed()) break;
            const Clock::time_point now = Clock::now();
            const Clock::time_point due = at(schedule_.next(), origin_);
            if (now >= due) {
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
        const Clock::time_point start = Clock::now();
        const bool changed = displayChanges() != shownChanges_ || persisted_;
        if (changed) {
            takeSnapshot(*snapshot_);
            shownChanges_ = snapshot_->changes;
            persisted_ = presenter_.take(*snapshot_);
        }
        if (changed || dirty_) {
            presenter_.draw();
            presenter_.show();
            log_.presented(shownChanges_, start);
            dirty_ = false;
            lastPresent_ = Clock::now();
        }
    }

    void handleEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                platform_.close();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) platform_.close();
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
            case SDL_TEXTINPUT:
                for (const std::string& key : sdl::textInputKeys(event.text.text)) typed(key);
                break;
            default:
                break;
            }
        }
    }

    void keyDown(const SDL_KeyboardEvent& key) {
        log_.keyArrived();
        const sdl::KeyAction action = sdl::keyDownAction(key.keysym.scancode, key.keysym.mod);
        switch (action.kind) {
        case sdl::KeyAction::Kind::ToggleFullscreen:
            if (key.repeat == 0) toggleFullscreen(window_);
            dirty_ = true;
            break;
        case sdl::KeyAction::Kind::Key:
            typed(action.value);
            break;
        case sdl::KeyAction::Kind::Nothing:
            break;
        }
    }

    void typed(const std::string& key) {
        keyEffectUntil_ = Clock::now() + KeyEffectWait;
        pushKey(key);
        platform_.keyPressed();
    }

    SDL_Window* window_;
    sdl::Presenter& presenter_;
    sdl::DesktopPlatform& platform_;
    sdl::PresentLog& log_;
    sdl::FrameSchedule schedule_;
    Clock::time_point origin_;
    std::unique_ptr<DisplaySnapshot> snapshot_;
    std::uint64_t shownChanges_ = ~std::uint64_t{0};
    bool persisted_ = false;
    bool dirty_ = true;
    Clock::time_point lastPresent_{};
    Clock::time_point keyEffectUntil_{};
};

}  // namespace

int runDesktop(void (*program)()) {
    sdl::SdlSession session(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!session.ok()) return failed("cannot start the display");
    if (onInvisibleDisplay()) {
        std::fputs("oranger: no display to open the window on\n", stderr);
        return 1;
    }

    sdl::WindowHandle window = openWindow();
    if (!window) return failed("cannot open the window");
    sdl::Presenter presenter(window.get());
    if (!presenter.ok()) return failed("cannot draw in the window");

    const double period = refreshPeriod(window.get());
    SDL_StartTextInput();

    const Clock::time_point origin = Clock::now();
    sdl::PresentLog log(origin);
    log.started(presenter.rendererName(), presenter.vsync(), 1.0 / period);
    AudioPlayer audio(origin);
    sdl::DesktopPlatform platform(audio, origin, period);
    ProgramThread thread(platform, program);
    DesktopWindow desktop(window.get(), presenter, platform, log, sdl::FrameSchedule(period, 0.0), origin);
    desktop.run(thread);

    if (platform.closed()) {
        // The window goes at once; the program ends at its next step.
        SDL_HideWindow(window.get());
        const Clock::time_point deadline = Clock::now() + CloseGrace;
        while (!thread.finished() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!thread.finished()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    return thread.join().status;
}

}  // namespace media
