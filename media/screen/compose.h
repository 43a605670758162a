// Turns a display snapshot into the true-colour picture the window shows:
// the graphics screen through its palette (with one-frame persistence of
// drawings erased since the last frame), or the text screen in its font.
#pragma once

#include <cstdint>
#include <span>

#include "media/screen/display.h"
#include "media/screen/layout.h"

namespace media {

constexpr Size GraphicsPictureSize{320, 200};
constexpr Size TextPictureSize{640, 400};  // 80x25 cells of 8x16

// 0xAARRGGBB, opaque.
using Argb = std::uint32_t;

Argb argbFromRgb6(Rgb6 colour);

Size pictureSize(DisplayMode mode);

// Fills `out` (pictureSize(snapshot.mode) pixels, row by row). Returns true
// when the picture holds a pixel kept only by persistence, which the next
// frame must take away again.
bool composePicture(const DisplaySnapshot& snapshot, std::span<Argb> out);

}  // namespace media
