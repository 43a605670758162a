// Sheets: a bank's frames side by side in one row of a 40-pixel-high PNG,
// indexed with the default palette so any pixel editor shows true colours.
#pragma once

#include <filesystem>

#include "bank.h"
#include "png_io.h"

namespace grh {

// Turns a decoded PNG into frames. Indexed pixels keep their index when the
// sheet's palette entry is the default colour of that index; every other
// pixel (an edited palette, an RGB or RGBA sheet) takes the lowest index of
// its exact colour. Refuses wrong sizes, foreign colours and transparency.
Bank sheetToBank(const PngImage& image);
PngImage bankToSheet(const Bank& bank);

Bank readSheet(const std::filesystem::path& path);
void writeSheet(const std::filesystem::path& path, const Bank& bank);

}  // namespace grh
