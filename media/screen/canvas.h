// The 320x200 pixel grid with its flash record (the last non-zero colour
// written to each pixel since the presenter last looked). Every write to the
// Screen goes through put(), fillRow() or copyRow() so that the record stays
// complete.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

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
        const auto first = static_cast<std::size_t>(y * ScreenWidth + x1);
        const auto count = static_cast<std::size_t>(x2 - x1 + 1);
        std::memset(pixels.data() + first, colour, count);
        if (colour != 0) std::memset(flash.data() + first, colour, count);
    }
    // Copies `count` colours to row y from x on, all on the screen.
    void copyRow(int y, int x, const std::uint8_t* colours, int count) {
        const auto first = static_cast<std::size_t>(y * ScreenWidth + x);
        std::memcpy(pixels.data() + first, colours, static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            if (colours[i] != 0) flash[first + i] = colours[i];
        }
    }
};

}  // namespace media
