/*
 * Compares a window capture with the runner's PNG of the same screen. readPng loads packed 8-bit
 * RGB. pictureArea finds the centred 4:3 rectangle the window draws into, and unscale samples it
 * back to the screen's size. compareWindow counts screen pixels more than 2 apart in a channel,
 * plus lit pixels outside that rectangle.
 */
#include "screen_picture.h"

#include <png.h>

#include <cstdlib>

namespace desktop_test {

std::optional<Capture> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    // Set after begin_read so finish_read converts any PNG to 3 bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    Capture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) == 0) return {};
    return p;
}

PictureArea pictureArea(int windowWidth, int windowHeight) {
    PictureArea a;
    // Exactly 4:3 or wider takes the full height with bars at the sides; 1100x700 gives 933x700 at
    // x 83.
    if (windowWidth * 3 >= windowHeight * 4) {
        a.height = windowHeight;
        a.width = static_cast<int>(a.height * 4.0 / 3.0 + 0.5);
    } else {
        a.width = windowWidth;
        a.height = static_cast<int>(a.width * 3.0 / 4.0 + 0.5);
    }
    a.x = (windowWidth - a.width) / 2;
    a.y = (windowHeight - a.height) / 2;
    return a;
}

Capture unscale(const Capture& window, int width, int height) {
    const PictureArea area = pictureArea(window.width, window.height);
    Capture screen;
    screen.width = width;
    screen.height = height;
    screen.rgb.resize(3 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Samples at pixel centres: 200 rows from a 700-high area puts row 0 at area row 1 and row
        // 199 at row 698.
        const int oy = area.y + static_cast<int>((y + 0.5) * area.height / height);
        for (int x = 0; x < width; ++x) {
            const int ox = area.x + static_cast<int>((x + 0.5) * area.width / width);
            const std::size_t from = 3 * (static_cast<std::size_t>(oy) * window.width + ox);
            const std::size_t to = 3 * (static_cast<std::size_t>(y) * width + x);
            for (int c = 0; c < 3; ++c) screen.rgb[to + c] = window.rgb[from + c];
        }
    }
    return screen;
}

int litBarPixels(const Capture& window) {
    const PictureArea area = pictureArea(window.width, window.height);
    int lit = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            // A packed pixel is 0 only when all three channels are black.
            if (!area.contains(x, y) && window.at(x, y) != 0) ++lit;
        }
    }
    return lit;
}

bool sameColour(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 2) return false;
    }
    return true;
}

WindowDifference compareWindow(const Capture& window, const Capture& expected) {
    const Capture screen = unscale(window, expected.width, expected.height);
    WindowDifference d;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (!sameColour(screen.at(x, y), expected.at(x, y))) ++d.pictureMismatches;
        }
    }
    d.barMismatches = litBarPixels(window);
    return d;
}

}  // namespace desktop_test
