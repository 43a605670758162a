// Screenshots: the game's own picture as the window shows it, at 4:3 and
// 1280x960 (whole-factor sharp enlargement, then a smooth stretch to 4:3),
// made on the CPU from a display snapshot and saved as a PNG.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "media/screen/display.h"
#include "media/screen/compose.h"

namespace media::sdl {

constexpr Size ScreenshotSize{1280, 960};

struct Image {
    Size size;
    std::vector<Argb> pixels;  // row by row
};

// The snapshot's picture at ScreenshotSize.
Image screenshotPicture(const DisplaySnapshot& snapshot);

// Where screenshots go: the pictures folder of the desktop when it exists
// ($XDG_PICTURES_DIR, or as set in user-dirs.dirs), else the current folder.
std::string screenshotFolder();

struct SavedScreenshot {
    std::string path;   // the file written, when it worked
    std::string error;  // why not, else ""
};

// Writes `image` as orbit-ranger-YYYYMMDD-HHMMSS.png (local time `when`)
// into `folder`, with -2, -3 ... added when that name is taken; never
// overwrites a file. A failed write leaves no file behind.
SavedScreenshot saveScreenshot(const Image& image, const std::string& folder, std::time_t when);

}  // namespace media::sdl
