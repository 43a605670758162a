/*
 * A single function-local ScreenState, built on first use. Beside it sit a guard that calls
 * fatalError outside graphics mode and the substitution of the current colour for CurrentColour.
 */
#include "media/screen/screen_state.h"

#include <string>

namespace media {

ScreenState& screenState() {
    static ScreenState state;
    return state;
}

void requireGraphics(std::string_view operation) {
    if (screenState().mode != DisplayMode::Graphics) {
        fatalError("Illegal function call", std::string(operation) + " on the text screen");
    }
}

std::uint8_t drawingColour(const ScreenState& screen, int colour) {
    return static_cast<std::uint8_t>(colour == CurrentColour ? screen.colour : colour);
}

}  // namespace media
