/*
 * Wraps libpng to read any PNG into a PngImage and to write indexed, RGB and RGBA images. libpng
 * reports failure by longjmp, so each public reader or writer first creates the libpng structs. It
 * then sets a setjmp point that destroys them and throws GrhError carrying the message that
 * onError stored in an ErrorSink. Only after that does it call a helper that does all the libpng
 * work. Files sit in a unique_ptr that closes them on every path. RgbImage is the canvas the
 * contact sheet draws on.
 */
#include "png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "bank.h"

namespace grh {
namespace {

// libpng reports errors by longjmp; the handler keeps the message so that
// the frame holding setjmp can turn it into an exception.
struct ErrorSink {
    std::string message;
};

// libpng calls this with the error pointer given at creation; it must not return, so it jumps back
// to the setjmp in readPng or writePng.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    static_cast<ErrorSink*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors end a read or write.
void onWarning(png_structp, png_const_charp) {}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File openFile(const std::filesystem::path& path, const char* mode) {
    // fclose is the deleter, so the file is closed when the File leaves scope, including when an
    // exception unwinds past it.
    File f(std::fopen(path.c_str(), mode), &std::fclose);
    if (!f)
        throw GrhError("cannot open " + path.string() + (mode[0] == 'r' ? " for reading" : " for writing"));
    return f;
}

// No image larger than this is a sheet; refusing it early avoids a huge
// allocation for a bogus header.
constexpr long MaxPixels = 4096L * 4096L;

// Everything that may longjmp lives here, with no local that needs a
// destructor; the results go into objects owned by the caller.
void readInto(png_structp png, png_infop info, std::FILE* file, PngImage& image,
              std::vector<png_bytep>& rows) {
    png_init_io(png, file);
    // readPng has already consumed the 8 signature bytes, so libpng is told to skip them.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Checked from the header alone, before the pixel buffer below is sized.
    if (static_cast<long>(width) * height > MaxPixels) png_error(png, "the image is far too large for a sheet");
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (image.indexed) {
        // Packing spreads 1-, 2- and 4-bit indices to one byte each, so pixels always holds one
        // byte per pixel for indexed images.
        if (bitDepth < 8) png_set_packing(png);
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        for (int i = 0; i < count; ++i) image.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
    } else {
        // Expansion turns palettes, low-depth grey and tRNS into 8-bit channels, strip_16 halves
        // 16-bit samples and grey becomes RGB. An image with neither alpha nor tRNS gets an opaque
        // filler byte, so every non-indexed image ends as 4 bytes per pixel.
        png_set_expand(png);
        png_set_strip_16(png);
        if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Interlaced images are assembled in full; update_info must follow all the transforms so that
    // rowbytes reflects them.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    image.pixels.resize(rowBytes * height);
    rows.resize(height);
    // Each row pointer points into image.pixels, which must not be resized until the read is done.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_textp texts = nullptr;
    int textCount = 0;
    // png_read_end has also read text chunks that follow the image data, so this picks up text
    // from both sides; a null text becomes an empty string.
    png_get_text(png, info, &texts, &textCount);
    for (int i = 0; i < textCount; ++i)
        image.texts.emplace_back(texts[i].key, texts[i].text ? texts[i].text : "");
}

void writeImage(png_structp png, png_infop info, std::FILE* file, int width, int height, int colourType,
                const std::vector<png_color>& palette, const std::vector<png_text>& texts,
                const std::vector<png_bytep>& rows) {
    png_init_io(png, file);
    // Always 8 bits per sample and never interlaced; the colour type alone decides whether a row
    // holds indices, RGB or RGBA.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
}

void writePng(const std::filesystem::path& path, int width, int height, int colourType,
              const std::vector<png_color>& palette, const PngTexts& textPairs, std::uint8_t* pixels,
              std::size_t rowBytes) {
    File file = openFile(path, "wb");
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = pixels + y * rowBytes;
    std::vector<png_text> texts;
    for (const auto& [key, value] : textPairs) {
        // key and text point into the strings of textPairs, which outlive the write; they are
        // stored uncompressed.
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(key.c_str());
        t.text = const_cast<char*>(value.c_str());
        t.text_length = value.size();
        texts.push_back(t);
    }
    ErrorSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
    // info is made only when png was, so a null info covers both allocation failures.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw GrhError("out of memory writing " + path.string());
    }
    // setjmp returns nonzero when onError jumps back; the structs are destroyed before the throw,
    // and the file still closes through its deleter.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw GrhError("cannot write " + path.string() + ": " + sink.message);
    }
    writeImage(png, info, file.get(), width, height, colourType, palette, texts, rows);
    png_destroy_write_struct(&png, &info);
    // Data still buffered by stdio can fail to reach the file after libpng has finished, so a
    // failed flush is reported too.
    if (std::fflush(file.get()) != 0) throw GrhError("cannot write " + path.string());
}

}  // namespace

RgbImage::RgbImage(int w, int h, Rgb8 background) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {
    // Every pixel is filled through set, one at a time.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, background);
}

void RgbImage::set(int x, int y, Rgb8 c) {
    // Points outside the canvas are ignored, so text and frames may be drawn partly past an edge.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

PngImage readPng(const std::filesystem::path& path) {
    File file = openFile(path, "rb");
    png_byte signature[8];
    // Checked here so that a file that is not a PNG gets a plain message rather than a libpng
    // error.
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw GrhError(path.string() + ": not a PNG file");
    ErrorSink sink;
    PngImage image;
    std::vector<png_bytep> rows;
    const std::string name = path.string();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw GrhError("out of memory reading " + name);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw GrhError(name + ": unreadable PNG: " + sink.message);
    }
    readInto(png, info, file.get(), image, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

void writeIndexedPng(const std::filesystem::path& path, int width, int height, const std::vector<Rgb8>& palette,
                     const std::vector<std::uint8_t>& indices, const PngTexts& texts) {
    std::vector<png_color> entries;
    for (const Rgb8& c : palette) entries.push_back({c.r, c.g, c.b});
    // writePng takes a non-const pixel pointer, so the caller's data is copied first; each index
    // is one byte, so a row is width bytes.
    std::vector<std::uint8_t> pixels = indices;
    writePng(path, width, height, PNG_COLOR_TYPE_PALETTE, entries, texts, pixels.data(),
             static_cast<std::size_t>(width));
}

void writeRgbPng(const std::filesystem::path& path, const RgbImage& image) {
    // Copied for the same non-const pointer; each row is 3 bytes per pixel.
    std::vector<std::uint8_t> pixels = image.rgb;
    writePng(path, image.width, image.height, PNG_COLOR_TYPE_RGB, {}, {}, pixels.data(),
             static_cast<std::size_t>(image.width) * 3);
}

void writeRgbaPng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // Copied for the same reason; each row is 4 bytes per pixel.
    std::vector<std::uint8_t> pixels = rgba;
    writePng(path, width, height, PNG_COLOR_TYPE_RGBA, {}, {}, pixels.data(), static_cast<std::size_t>(width) * 4);
}

}  // namespace grh
