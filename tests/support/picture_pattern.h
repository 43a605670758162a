// A test picture whose every pixel differs from its neighbours, so that any
// pixel taken from the wrong place shows.
#pragma once

#include <cstddef>
#include <vector>

#include "media/screen/compose.h"

namespace test_support {

inline std::vector<media::Argb> picturePattern(media::Size size, unsigned seed) {
    std::vector<media::Argb> pixels(static_cast<std::size_t>(size.width * size.height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | ((i + seed) * 2654435761u >> 8);
    return pixels;
}

}  // namespace test_support
