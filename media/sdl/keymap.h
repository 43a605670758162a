// What the desktop's keyboard events mean: SDL's scan codes named as the
// shared key table names them (input/keys.h), which gives key values for the
// keyboard buffer or the window's own actions (fullscreen, pause, volume,
// screenshot), which never reach the game.
#pragma once

#include <SDL.h>

#include <bitset>

#include "media/input/keys.h"

namespace media::sdl {

using media::KeyAction;
using media::textInputKeys;

// A key going down (or repeating). Keys that type a character give Nothing
// here: their character arrives as text input.
KeyAction keyDownAction(SDL_Scancode scancode, Uint16 modifiers);

// Keys held down since their press was one of the window's own (Alt+Enter,
// Ctrl+Down, Ctrl+M). A key held on after its modifier was let go would
// otherwise repeat into the game as the bare key: Alt+Enter ends a key
// wait once the Enter alone repeats.
class WindowKeysHeld {
public:
    // Whether a key going down (`repeat`: held on) should be acted on as
    // `action` says: not when it repeats a window key's press as anything
    // but a window action.
    bool keyDown(SDL_Scancode scancode, const KeyAction& action, bool repeat);
    void keyUp(SDL_Scancode scancode) { held_.reset(scancode); }

private:
    std::bitset<SDL_NUM_SCANCODES> held_;
};

}  // namespace media::sdl
