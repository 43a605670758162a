/*
 * Makes screenshots on the CPU in the window's two steps: the composed picture is enlarged by
 * whole factors with nearest-neighbour sampling, then stretched bilinearly to ScreenshotSize. The
 * result is packed into RGB bytes, encoded to PNG in memory with libpng's simplified API, and only
 * then written as a new file, trying numbered names until one is free.
 */
#include "media/sdl/screenshot.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "media/files/new_file.h"
#include "media/files/player_folder.h"
#include "media/screen/layout.h"

namespace media::sdl {

namespace {

// Each target pixel copies the source pixel at (x / factor, y / factor); with factors 3 by 2,
// target row 5 reads source row 2 and target column 7 reads source column 2.
Image nearestScaled(const Image& source, Size factors) {
    Image out{{source.size.width * factors.width, source.size.height * factors.height}, {}};
    out.pixels.resize(static_cast<std::size_t>(out.size.width) * static_cast<std::size_t>(out.size.height));
    for (int y = 0; y < out.size.height; ++y) {
        const Argb* row = &source.pixels[static_cast<std::size_t>(y / factors.height * source.size.width)];
        Argb* target = &out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.size.width)];
        for (int x = 0; x < out.size.width; ++x) target[x] = row[x / factors.width];
    }
    return out;
}

// Blends red, green and blue one at a time with rounding, and sets alpha to opaque. With t = 0.25,
// channels 0 and 200 give 50.
Argb mix(Argb a, Argb b, double t) {
    Argb out = 0xFF000000u;
    for (const int shift : {0, 8, 16}) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<Argb>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Linear filtering, pixel centres on pixel centres, as the window's stretch.
double sourceAt(int target, int targetSize, int sourceSize, int& low) {
    // Maps the target pixel's centre back into the source, clamped to the edge pixels. Example:
    // target 3 of 8 from a source of 4 gives 3.5 * 4 / 8 - 0.5 = 1.25, so low = 1 and the weight
    // is 0.25.
    const double at = std::clamp((target + 0.5) * sourceSize / targetSize - 0.5, 0.0, sourceSize - 1.0);
    // low stops at sourceSize - 2 so that low + 1 is still a pixel; at the last pixel this puts
    // weight 1 on it. A one-pixel source gets low 0 and weight 0.
    low = std::min(static_cast<int>(at), sourceSize - 2 < 0 ? 0 : sourceSize - 2);
    return sourceSize > 1 ? at - low : 0.0;
}

Image smoothScaled(const Image& source, Size size) {
    Image out{size, {}};
    out.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    const auto pixel = [&](int x, int y) {
        return source.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(source.size.width) +
                             static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < size.height; ++y) {
        int y0 = 0;
        const double ty = sourceAt(y, size.height, source.size.height, y0);
        // The min only matters for a one-pixel source, where both neighbours are the same pixel.
        const int y1 = std::min(y0 + 1, source.size.height - 1);
        for (int x = 0; x < size.width; ++x) {
            int x0 = 0;
            const double tx = sourceAt(x, size.width, source.size.width, x0);
            const int x1 = std::min(x0 + 1, source.size.width - 1);
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + static_cast<std::size_t>(x)] =
                mix(mix(pixel(x0, y0), pixel(x1, y0), tx), mix(pixel(x0, y1), pixel(x1, y1), tx), ty);
        }
    }
    return out;
}

std::string fileName(std::time_t when, int number) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("orbit-ranger-") + stamp;
    // The first file of a second has no number, so names run stamp, stamp-2, stamp-3.
    if (number > 1) name += "-" + std::to_string(number);
    return name + ".png";
}

std::vector<std::uint8_t> rgbBytes(const Image& image) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (const Argb p : image.pixels) {
        // Argb keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; alpha is dropped,
        // as PNG_FORMAT_RGB has none.
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    return rgb;
}

}  // namespace

Image screenshotPicture(const DisplaySnapshot& snapshot) {
    Image picture{pictureSize(snapshot.mode), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.size.width * picture.size.height));
    composePicture(snapshot, picture.pixels);
    // The factors are chosen for the whole screenshot, so the sharp enlargement goes as far as
    // prescaleFactors allows before the smooth stretch to exactly ScreenshotSize.
    const Rect whole{0, 0, ScreenshotSize.width, ScreenshotSize.height};
    return smoothScaled(nearestScaled(picture, prescaleFactors(picture.size, whole)), ScreenshotSize);
}

std::string screenshotFolder() {
    const std::string pictures = playerPicturesFolder();
    return pictures.empty() ? "." : pictures;
}

SavedScreenshot saveScreenshot(const Image& image, const std::string& folder, std::time_t when) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.size.width);
    png.height = static_cast<png_uint_32>(image.size.height);
    png.format = PNG_FORMAT_RGB;
    const std::vector<std::uint8_t> rgb = rgbBytes(image);
    png_alloc_size_t size = 0;
    std::string encoded;
    // The first call, with a null buffer, only measures the encoded size; the second writes into a
    // buffer of that size. Either one failing leaves `encoded` empty.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0) {
        encoded.resize(size);
        if (png_image_write_to_memory(&png, encoded.data(), &size, 0, rgb.data(), 0, nullptr) == 0) encoded.clear();
    }
    // Frees libpng's state whether or not encoding worked.
    png_image_free(&png);
    if (encoded.empty()) return {{}, "cannot encode the picture"};

    // The first name of the second that is still free.
    for (int number = 1;; ++number) {
        const std::string path = folder + "/" + fileName(when, number);
        // A name that is taken gives file_exists and moves on to the next number; any other error
        // ends the search with its message.
        const std::error_code error = writeNewFile(path, encoded);
        if (!error) return {path, {}};
        if (error != std::errc::file_exists) return {{}, error.message()};
    }
}

}  // namespace media::sdl
