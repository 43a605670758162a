// The 320x200 pixel grid with its flash record (the last non-zero colour
// written to each pixel since the presenter last looked). Every write to the
// Screen goes through put() or fillRow() so that the record stays complete.
#pragma once

#include <array>
#include <cstdint>

#include "media/media.h"

namespace media {

struct Canvas {
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> pixels{};
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> flash{};

    static constexpr bool onScreen(int x, int y) {
        return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
    }
    // (x, y) must be on the screen.
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * ScreenWidth + x)]; }
    void put(int x, int y, std::uint8_t colour) {
        const auto i = static_cast<std::size_t>(y * ScreenWidth + x);
        pixels[i] = colour;
        if (colour != 0) flash[i] = colour;
    }
    // Pixels x1..x2 of row y, all on the screen, x1 <= x2.
    void fillRow(int y, int x1, int x2, std::uint8_t colour) {
        for (int x = x1; x <= x2; ++x) put(x, y, colour);
    }
};

}  // namespace media
