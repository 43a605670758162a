#include "media/sdl/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "media/screen/layout.h"

namespace media::sdl {

namespace {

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
    const double at = std::clamp((target + 0.5) * sourceSize / targetSize - 0.5, 0.0, sourceSize - 1.0);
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

bool isFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, "" when not set.
std::string picturesFromUserDirs() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home == nullptr) return {};
    const std::string file = (config != nullptr && config[0] == '/' ? std::string(config) : std::string(home) + "/.config") +
                             "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        if (!line.starts_with(key) || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        return value.starts_with("/") ? value : std::string{};
    }
    return {};
}

std::string fileName(std::time_t when, int number) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("orbit-ranger-") + stamp;
    if (number > 1) name += "-" + std::to_string(number);
    return name + ".png";
}

std::vector<std::uint8_t> rgbBytes(const Image& image) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (const Argb p : image.pixels) {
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
    const Rect whole{0, 0, ScreenshotSize.width, ScreenshotSize.height};
    return smoothScaled(nearestScaled(picture, prescaleFactors(picture.size, whole)), ScreenshotSize);
}

std::string screenshotFolder() {
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures != nullptr && isFolder(pictures)) {
        return pictures;
    }
    if (const std::string pictures = picturesFromUserDirs(); isFolder(pictures)) return pictures;
    return ".";
}

SavedScreenshot saveScreenshot(const Image& image, const std::string& folder, std::time_t when) {
    std::string path;
    int fd = -1;
    for (int number = 1; fd < 0; ++number) {
        path = folder + "/" + fileName(when, number);
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return {{}, std::strerror(errno)};
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        return {{}, std::strerror(error)};
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.size.width);
    png.height = static_cast<png_uint_32>(image.size.height);
    png.format = PNG_FORMAT_RGB;
    const std::vector<std::uint8_t> rgb = rgbBytes(image);
    errno = 0;
    const bool encoded = png_image_write_to_stdio(&png, file, 0, rgb.data(), 0, nullptr) != 0;
    const int writeError = errno;
    png_image_free(&png);
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !flushed || !closed) {
        const int error = !encoded ? writeError : !flushed ? flushError : errno;
        unlink(path.c_str());
        return {{}, error != 0 ? std::strerror(error) : "cannot write the picture"};
    }
    return {path, {}};
}

}  // namespace media::sdl
