// What the desktop's keyboard events mean for the game: key values for the
// keyboard buffer, or the window's own actions (fullscreen, pause, volume,
// screenshot), which never reach the game.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

namespace media::sdl {

struct KeyAction {
    enum class Kind { Nothing, Key, ToggleFullscreen, TogglePause, VolumeUp, VolumeDown, Mute, Screenshot };
    Kind kind = Kind::Nothing;
    std::string value;  // the key value for Kind::Key

    bool operator==(const KeyAction&) const = default;
};

// A key going down (or repeating). Keys that type a character give Nothing
// here: their character arrives as text input.
KeyAction keyDownAction(SDL_Scancode scancode, Uint16 modifiers);

// Typed text: one key value per character, in code page 437; characters the
// code page lacks are dropped. A typed space is left to keyDownAction.
std::vector<std::string> textInputKeys(std::string_view utf8);

}  // namespace media::sdl
