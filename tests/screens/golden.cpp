/*
 * Turns a display snapshot into a colour-index picture and writes or reads it as an 8-bit palette
 * PNG through libpng. The comparison step joins these pieces. In update mode it stores the actual
 * picture as the golden file. Otherwise it reads the golden file and compares it index by index
 * with the actual picture, and on any difference it writes the actual picture as actual-NAME in
 * the working folder. Palette colours never take part in the comparison, only indices.
 */
#include "tests/screens/golden.h"
#include "media/text/glyphs.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace screens_test {

namespace {

// Lets the unique_ptr close the file on every way out, including the throws after a libpng error.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Scales a 0..63 colour channel to 0..255 with integer division: 63 gives 255, 32 gives 8160/63 =
// 129, 0 stays 0.
std::uint8_t widen(std::uint8_t six) { return static_cast<std::uint8_t>(six * 255 / 63); }

}  // namespace

// The picture size is fixed at 320x200, so the snapshot's pixel buffer is expected to hold 320*200
// = 64000 indices; the palette is copied as it stands.
IndexImage graphicsImage(const media::DisplaySnapshot& display) {
    IndexImage image{320, 200, {display.pixels.begin(), display.pixels.end()},
                     {display.palette.begin(), display.palette.end()}};
    return image;
}

IndexImage textImage(const media::DisplaySnapshot& display) {
    IndexImage image{media::TextColumns * 8, media::TextRows * 8, {}, {display.palette.begin(), display.palette.end()}};
    // Starts every pixel at index 0, so only the lit glyph bits are drawn over a black ground.
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0);
    for (int row = 0; row < media::TextRows; ++row) {
        for (int column = 0; column < media::TextColumns; ++column) {
            const media::TextCell cell = display.text[static_cast<std::size_t>(row * media::TextColumns + column)];
            const std::uint8_t* glyph = media::glyph8x8(cell.character);
            for (int i = 0; i < 8; ++i) {
                for (int j = 0; j < 8; ++j) {
                    // Bit 7 of each glyph row byte is the leftmost pixel: a row byte of 0x80
                    // lights only column j = 0 of that cell.
                    if ((glyph[i] >> (7 - j)) & 1) {
                        const int x = column * 8 + j, y = row * 8 + i;
                        image.pixels[static_cast<std::size_t>(y * image.width + x)] = cell.colour;
                    }
                }
            }
        }
    }
    return image;
}

// Writes one 8-bit index per pixel and a 256-entry palette.
void writePng(const std::string& path, const IndexImage& image) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to here; the structures are freed and an exception is
    // thrown, and the FILE is closed by the unique_ptr as the stack unwinds.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot encode " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Reads exactly 256 palette entries, so image.palette must hold at least 256.
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        const media::Rgb6 c = image.palette[static_cast<std::size_t>(i)];
        palette[i] = {widen(c.red), widen(c.green), widen(c.blue)};
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    // Each row starts at y * width in the row-by-row pixel vector and is passed unconverted, since
    // 8-bit palette rows are one byte per pixel.
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y * image.width));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// Only the size and the indices are read; the file's palette is not copied, so the returned
// palette stays empty.
IndexImage readPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error("cannot read " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("cannot decode " + path);
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Rejects any other colour type or bit depth, because the rows are read straight into one byte
    // per pixel.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error(path + " is not an 8-bit palette picture");
    }
    IndexImage image;
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y * image.width), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

// A missing or undecodable golden file makes readPng throw instead of returning a report.
std::string compareWithGolden(const std::string& name, const IndexImage& actual, int rows) {
    // ORANGER_GOLDEN_DIR is a build-time macro naming the golden folder.
    const std::string path = std::string(ORANGER_GOLDEN_DIR) + "/" + name;
    if (std::getenv("ORANGER_UPDATE_GOLDEN") != nullptr) {
        // Rows outside the compared part are stored black.
        IndexImage stored = actual;
        // Blacks out every row from rows onward: with rows = 104 and width 320, indices 33280 to
        // the end become 0.
        if (rows >= 0) std::fill(stored.pixels.begin() + rows * stored.width, stored.pixels.end(), 0);
        writePng(path, stored);
        return {};
    }
    const IndexImage golden = readPng(path);
    std::ostringstream report;
    if (golden.width != actual.width || golden.height != actual.height) {
        report << name << ": golden is " << golden.width << "x" << golden.height << ", screen is "
               << actual.width << "x" << actual.height;
    } else {
        // rows < 0 means every row is compared; otherwise only rows 0..rows-1, so the blacked-out
        // part of a stored golden picture is never checked.
        const int lastRow = rows < 0 ? actual.height : rows;
        int differing = 0;
        for (int y = 0; y < lastRow; ++y) {
            for (int x = 0; x < actual.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * actual.width + x);
                if (golden.pixels[i] == actual.pixels[i]) continue;
                // Only the first difference is described in detail; every differing pixel is still
                // counted for the total.
                if (differing == 0) {
                    report << name << ": first difference at (" << x << ", " << y << "): golden "
                           << int{golden.pixels[i]} << ", screen " << int{actual.pixels[i]} << "; ";
                }
                ++differing;
            }
        }
        if (differing > 0) report << differing << " pixels differ";
    }
    // A non-empty report covers both a size mismatch and differing pixels; the actual picture goes
    // to the working folder, not the golden folder.
    if (!report.str().empty()) writePng("actual-" + name, actual);
    return report.str();
}

}  // namespace screens_test
