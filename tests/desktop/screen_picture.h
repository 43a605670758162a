// Pictures of the game's screen: the runner's PNGs, and a window's capture
// brought back to the screen's own size by undoing the window's scaling.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "x11_client.h"

namespace desktop_test {

// A PNG as 8-bit RGB.
std::optional<Capture> readPng(const std::string& path);

// The largest 4:3 rectangle centred in a window of this size, where the
// window shows the screen; the rest is black bars.
struct PictureArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
PictureArea pictureArea(int windowWidth, int windowHeight);

// The screen as `width` x `height` pixels, each taken from the window pixel
// nearest its centre in the picture area.
Capture unscale(const Capture& window, int width, int height);

// Window pixels outside the picture area that are not black.
int litBarPixels(const Capture& window);

// How far a window's picture is from the screen it should show.
struct WindowDifference {
    int pictureMismatches = 0;  // screen pixels of another colour
    int barMismatches = 0;      // bar pixels that are not black
    bool same() const { return pictureMismatches == 0 && barMismatches == 0; }
};
// The window's 4:3 picture sampled at the output pixel nearest each screen
// pixel's centre against `expected`; everything outside it must be black.
WindowDifference compareWindow(const Capture& window, const Capture& expected);

// Equal up to the rounding of the window's last, smooth stretch: at most 2
// apart in each channel.
bool sameColour(std::uint32_t a, std::uint32_t b);

}  // namespace desktop_test
