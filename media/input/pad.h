// What a game pad's buttons mean: a key value the keyboard could have typed,
// or an action of the window (pause, volume). Buttons are named by their
// place on the standard layout, on which SDL's game controllers and the
// browser's standard gamepad mapping agree.
#pragma once

#include <string_view>

namespace media {

enum class PadButton {
    South,  // A on most pads, cross on others
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};

struct PadAction {
    enum class Kind { Nothing, Key, Pause, VolumeUp, VolumeDown, Mute };
    Kind kind = Kind::Nothing;
    std::string_view key;  // the key value for Kind::Key
    bool repeats = false;  // held, the key comes again and again (directions)

    bool operator==(const PadAction&) const = default;
};

PadAction padButtonAction(PadButton button);

}  // namespace media
