// What the desktop's keyboard events mean: SDL's scan codes named as the
// shared key table names them (input/keys.h), which gives key values for the
// keyboard buffer or the window's own actions (fullscreen, pause, volume,
// screenshot), which never reach the game.
#pragma once

#include <SDL.h>

#include "media/input/keys.h"

namespace media::sdl {

using media::KeyAction;
using media::textInputKeys;

// A key going down (or repeating). Keys that type a character give Nothing
// here: their character arrives as text input.
KeyAction keyDownAction(SDL_Scancode scancode, Uint16 modifiers);

}  // namespace media::sdl
