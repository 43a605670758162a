// What the window draws over the game's picture, never into it: the pause
// (the frozen picture dimmed, with "PAUSE"), the volume level for a moment
// after it changed, and the screenshot's confirmation or its error.
#pragma once

#include <SDL.h>

#include <chrono>
#include <string>

#include "media/screen/layout.h"

namespace media::sdl {

class Overlay {
public:
    using Clock = std::chrono::steady_clock;

    void setPaused(bool paused);
    void showVolume(int volume, bool mute, Clock::time_point now);
    void showMessage(std::string text, Clock::time_point now);

    // True when the window must draw again for the overlay: something
    // appeared or went away since the last draw.
    bool changed(Clock::time_point now) const;
    // When something shown now goes away; time_point::max() when nothing will.
    Clock::time_point nextChange() const;

    // Draws over the picture at `picture` (call between the presenter's
    // draw and show). Returns whether it drew anything.
    bool draw(SDL_Renderer* renderer, Rect picture, Clock::time_point now);

private:
    bool paused_ = false;
    int volume_ = 0;
    bool mute_ = false;
    Clock::time_point volumeUntil_{};
    std::string message_;
    Clock::time_point messageUntil_{};
    bool drawnDirty_ = true;
    bool volumeShown_ = false;
    bool messageShown_ = false;
};

}  // namespace media::sdl
