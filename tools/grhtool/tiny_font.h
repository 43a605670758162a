// A 3x5 pixel font of digits, capital letters and a few signs, for the
// labels of the contact sheet.
#pragma once

#include <string_view>

#include "png_io.h"

namespace grh {

constexpr int GlyphWidth = 3;
constexpr int GlyphHeight = 5;

// Draws text with its top-left at (x, y), every font pixel a scale x scale
// square, one blank font column between characters. Lower case is drawn as
// upper case; characters without a glyph are left blank.
void drawTinyText(RgbImage& image, int x, int y, int scale, std::string_view text, Rgb8 colour);

int tinyTextWidth(std::string_view text, int scale);

}  // namespace grh
