// What the keyboard's keys mean for the game, by platform-free key names: the
// code names of the W3C UI Events standard ("Enter", "ArrowLeft", "Numpad8",
// "F11"), which name a key by its place on the keyboard. Each backend turns
// its own key codes into these names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace media {

struct KeyAction {
    // The window's own actions (all but Nothing and Key) never reach the game.
    enum class Kind { Nothing, Key, ToggleFullscreen, TogglePause, VolumeUp, VolumeDown, Mute, Screenshot };
    Kind kind = Kind::Nothing;
    std::string value;  // the key value for Kind::Key

    bool operator==(const KeyAction&) const = default;
};

// The modifier keys held, and the Num Lock state.
struct KeyModifiers {
    bool alt = false;
    bool ctrl = false;
    bool numLock = false;
};

// A key going down (or repeating). Keys that type a character give Nothing
// here: their character arrives as typed text.
KeyAction keyDownAction(std::string_view code, KeyModifiers held);

// Typed text: one key value per character, in code page 437; characters the
// code page lacks are dropped. A typed space is left to keyDownAction.
std::vector<std::string> textInputKeys(std::string_view utf8);

}  // namespace media
