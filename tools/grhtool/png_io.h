// Reading and writing PNG files with libpng: indexed images with their
// palette and text chunks, and plain 8-bit RGB images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "palette.h"

namespace grh {

using PngTexts = std::vector<std::pair<std::string, std::string>>;

struct PngImage {
    int width = 0;
    int height = 0;
    // Indexed images keep their indices and palette; every other kind is
    // converted to 8-bit RGBA (4 bytes a pixel).
    bool indexed = false;
    std::vector<Rgb8> palette;
    std::vector<std::uint8_t> pixels;
    PngTexts texts;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row

    RgbImage(int w, int h, Rgb8 background);
    void set(int x, int y, Rgb8 c);
};

PngImage readPng(const std::filesystem::path& path);
void writeIndexedPng(const std::filesystem::path& path, int width, int height,
                     const std::vector<Rgb8>& palette, const std::vector<std::uint8_t>& indices,
                     const PngTexts& texts);
void writeRgbPng(const std::filesystem::path& path, const RgbImage& image);
// 8-bit RGBA, 4 bytes a pixel row by row.
void writeRgbaPng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace grh
