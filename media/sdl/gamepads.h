// Game pads through SDL's game controller API: every connected pad drives
// the game; pads come and go at any moment. Buttons mean what the shared
// pad table says; the d-pad and the left stick steer with key repeat.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <vector>

#include "media/input/pad.h"
#include "media/input/pad_repeat.h"
#include "media/sdl/sdl_handles.h"

namespace media::sdl {

class Gamepads {
public:
    // Needs SDL's game controller subsystem; pads already connected arrive
    // as device-added events like those plugged in later.
    explicit Gamepads(RepeatTiming timing) : timing_(timing) {}

    // Handles a controller event at `now` (seconds); what it means is added
    // to `actions`. Other events are left alone.
    void handle(const SDL_Event& event, double now, std::vector<PadAction>& actions);

    // Adds the direction repeats due by `now`.
    void repeat(double now, std::vector<PadAction>& actions);

    // When the next repeat is due; nothing while no direction is held.
    std::optional<double> nextRepeat() const;

    int connected() const { return static_cast<int>(pads_.size()); }

private:
    struct Direction {
        PadButton button;  // DpadLeft or DpadRight: the key value and its repeat
        KeyRepeat repeat;
        bool dpad = false;
    };
    struct Pad {
        GameControllerHandle controller;
        StickDirection stick;
        Direction left, right;
    };

    void added(int deviceIndex);
    void steer(Pad& pad, double now, std::vector<PadAction>& actions);

    RepeatTiming timing_;
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace media::sdl
