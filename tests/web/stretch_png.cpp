// For the page's video test: a PNG picture of the runner stretched to the
// video's size as the window stretches it, written to standard output as
// RGB bytes row by row, the form FFmpeg gives the video's pictures in.
// Usage: stretch_png PICTURE.png WIDTH HEIGHT
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "media/screen/compose.h"
#include "media/screen/stretch.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: stretch_png PICTURE.png WIDTH HEIGHT\n", stderr);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "stretch_png: cannot read %s\n", argv[1]);
        return 1;
    }
    image.format = PNG_FORMAT_BGRA;  // in memory as 0xAARRGGBB
    std::vector<media::Argb> pixels(PNG_IMAGE_SIZE(image) / 4);
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    const media::Size size{static_cast<int>(image.width), static_cast<int>(image.height)};
    const media::Size target{std::atoi(argv[2]), std::atoi(argv[3])};
    std::vector<media::Argb> stretched(static_cast<std::size_t>(target.width * target.height));
    media::SmoothStretch(size, target).drawRows(pixels, {0, target.height}, stretched.data(), target.width);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(stretched.size() * 3);
    for (const media::Argb p : stretched) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                               static_cast<std::uint8_t>(p)});
    }
    return std::fwrite(rgb.data(), 1, rgb.size(), stdout) == rgb.size() ? 0 : 1;
}
