/*
 * Integer placement of the picture in the window: the starting multiple of 320x240 for a desktop,
 * a centred 4:3 rectangle for an output size, and per-axis whole-number prescale factors.
 */
#include "media/screen/layout.h"

#include <algorithm>

namespace media {

int initialWindowScale(Size desktop) {
    // 320n <= 0.8 w  <=>  1600n <= 4w, and 240n <= 0.8 h  <=>  1200n <= 4h.
    const int fit = std::min(4 * desktop.width / 1600, 4 * desktop.height / 1200);
    return std::max(2, fit);
}

Rect pictureRect(Size output) {
    Rect r;
    // A wider-than-4:3 output keeps the full height. For example, 1920x1080 gives width (8640 + 3)
    // / 6 = 1440 and x = (1920 - 1440) / 2 = 240.
    if (output.width * 3 >= output.height * 4) {
        r.height = output.height;
        r.width = (output.height * 8 + 3) / 6;  // height * 4/3, rounded
    } else {
        r.width = output.width;
        r.height = (output.width * 6 + 4) / 8;  // width * 3/4, rounded
    }
    r.x = (output.width - r.width) / 2;
    r.y = (output.height - r.height) / 2;
    return r;
}

Size prescaleFactors(Size source, Rect picture) {
    return {std::max(1, picture.width / source.width), std::max(1, picture.height / source.height)};
}

}  // namespace media
