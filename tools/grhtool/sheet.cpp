/*
 * Converts between banks and sheet PNGs. bankToSheet lays the frames side by side in an indexed
 * image whose palette is the default one widened to 8 bits. sheetToBank maps every pixel back to a
 * palette index and refuses sizes, colours and transparency that a bank cannot hold. The bank's
 * segment and offset words travel as text chunks, written only when nonzero and read as 0 when
 * absent. readSheet and writeSheet add the file step, and readSheet puts the path in front of
 * conversion errors.
 */
#include "sheet.h"

#include <cstdio>
#include <string>

namespace grh {
namespace {

// Text chunks that carry the header words a bank file may hold besides 0.
constexpr const char* SegmentKey = "grh segment";
constexpr const char* OffsetKey = "grh offset";

std::string hexColour(Rgb8 c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// x counts across the whole sheet: x = 85, y = 3 gives "frame 2 pixel (5, 3)".
std::string where(int x, int y) {
    return "frame " + std::to_string(x / FrameSide) + " pixel (" + std::to_string(x % FrameSide) + ", " +
           std::to_string(y) + ")";
}

std::uint8_t indexOf(Rgb8 colour, int x, int y) {
    const auto index = paletteIndexOf(colour);
    if (!index)
        throw GrhError(where(x, y) + " has colour " + hexColour(colour) + ", which is not in the default palette");
    return *index;
}

std::uint8_t indexedPixel(const PngImage& image, int x, int y) {
    // readPng packs lower bit depths to one byte per index, so the index is read directly.
    const std::uint8_t i = image.pixels[static_cast<std::size_t>(y) * image.width + x];
    if (i >= image.palette.size())
        throw GrhError(where(x, y) + " uses palette entry " + std::to_string(i) + ", beyond the sheet's palette");
    const Rgb8 colour = image.palette[i];
    // Index i keeps its meaning when the sheet's entry i is the default colour i; otherwise the
    // colour is looked up afresh and may map to a lower index.
    if (colour == widen(defaultPalette()[i])) return i;
    return indexOf(colour, x, y);
}

std::uint8_t rgbaPixel(const PngImage& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    // Any alpha below 255 is refused, including transparency that a tRNS chunk turned into alpha.
    if (p[3] != 0xFF) throw GrhError(where(x, y) + " is not fully opaque; frames have no transparency");
    return indexOf({p[0], p[1], p[2]}, x, y);
}

std::uint16_t wordText(const PngImage& image, const char* key) {
    for (const auto& [k, v] : image.texts) {
        // Only the first text with the key counts; a value that cannot be read as a number, or one
        // above 65535, is refused.
        if (k != key) continue;
        try {
            const unsigned long n = std::stoul(v);
            if (n <= 0xFFFF) return static_cast<std::uint16_t>(n);
        } catch (const std::exception&) {
        }
        throw GrhError(std::string("the text \"") + key + "\" of the sheet is not a number 0..65535");
    }
    // An absent key gives 0, matching bankToSheet, which omits zero words.
    return 0;
}

}  // namespace

Bank sheetToBank(const PngImage& image) {
    const int frames = image.width / FrameSide;
    // A width of 0 gives 0 frames and is refused; 400 x 40 gives 10 frames.
    if (image.height != FrameSide || image.width % FrameSide != 0 || frames < 1 || frames > MaxFrames)
        throw GrhError("a sheet is 40 pixels high and 40 pixels wide per frame, 1 to " + std::to_string(MaxFrames) +
                       " frames side by side; this one is " + std::to_string(image.width) + "x" +
                       std::to_string(image.height));
    Bank bank;
    bank.segment = wordText(image, SegmentKey);
    bank.offset = wordText(image, OffsetKey);
    bank.frames.resize(static_cast<std::size_t>(frames));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            bank.frames[x / FrameSide][y * FrameSide + x % FrameSide] =
                image.indexed ? indexedPixel(image, x, y) : rgbaPixel(image, x, y);
    return bank;
}

PngImage bankToSheet(const Bank& bank) {
    PngImage image;
    image.width = static_cast<int>(bank.frames.size()) * FrameSide;
    image.height = FrameSide;
    image.indexed = true;
    // All 256 default entries are written, so indexedPixel keeps every index unchanged when the
    // sheet is read back.
    for (const Rgb6& c : defaultPalette()) image.palette.push_back(widen(c));
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                bank.frames[x / FrameSide][y * FrameSide + x % FrameSide];
    if (bank.segment != 0) image.texts.emplace_back(SegmentKey, std::to_string(bank.segment));
    if (bank.offset != 0) image.texts.emplace_back(OffsetKey, std::to_string(bank.offset));
    return image;
}

Bank readSheet(const std::filesystem::path& path) {
    const PngImage image = readPng(path);
    try {
        return sheetToBank(image);
    } catch (const GrhError& e) {
        throw GrhError(path.string() + ": " + e.what());
    }
}

void writeSheet(const std::filesystem::path& path, const Bank& bank) {
    const PngImage image = bankToSheet(bank);
    writeIndexedPng(path, image.width, image.height, image.palette, image.pixels, image.texts);
}

}  // namespace grh
