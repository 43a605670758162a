// The one display state of the program: the graphics Screen with its palette
// and drawing state, the 80x25 text screen, and the text cursor. The program
// thread changes it; the presenter reads it through takeSnapshot. Every
// change happens with `mutex` held and bumps `changes`.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "media/screen/canvas.h"
#include "media/screen/display.h"
#include "media/screen/palette.h"

namespace media {

struct ScreenState {
    std::mutex mutex;
    DisplayMode mode = DisplayMode::Text;  // the program starts on the text screen
    Canvas canvas;
    Palette palette = defaultPalette();
    std::array<TextCell, TextColumns * TextRows> text{};
    int row = 1, column = 1;  // text cursor, 1-based
    int colour = 7;           // current colour
    std::int16_t lastX = 160, lastY = 100;
    std::uint64_t changes = 0;
};

ScreenState& screenState();

// Stops with "Illegal function call" unless the graphics Screen is shown.
void requireGraphics(std::string_view operation);

// Resolves an omitted colour (CurrentColour) to the current colour.
std::uint8_t drawingColour(const ScreenState& screen, int colour);

}  // namespace media
