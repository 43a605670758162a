// Golden pictures: colour-index images stored as palette PNGs beside the
// tests, compared index by index with what a run left on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/screen/display.h"

namespace screens_test {

struct IndexImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // row by row
    std::vector<media::Rgb6> palette;  // 256 entries
};

IndexImage graphicsImage(const media::DisplaySnapshot& display);

// The 80x25 text screen drawn with the 8x8 font: 640x200, each cell's glyph
// in its colour on black.
IndexImage textImage(const media::DisplaySnapshot& display);

void writePng(const std::string& path, const IndexImage& image);
IndexImage readPng(const std::string& path);

// Compares `actual` with the golden picture `name` (a file in the golden
// folder) over rows [0, rows), or all rows when rows < 0. Returns an empty
// text when they agree, otherwise what differs; the actual picture is then
// written beside the test as actual-NAME for a look. With the environment
// variable ORANGER_UPDATE_GOLDEN set, it writes the golden picture instead,
// with the rows that are not compared left black.
std::string compareWithGolden(const std::string& name, const IndexImage& actual, int rows = -1);

}  // namespace screens_test
