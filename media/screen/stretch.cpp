/*
 * Integer bilinear upscale planned per axis. The constructor builds a tap table for columns and
 * one for rows as if the picture had first been multiplied by whole factors. Each tap names one or
 * two picture pixels and an 8-bit weight. drawRows stretches picture rows across with the column
 * taps, then blends the two rows each target row needs using the row taps. It keeps the last two
 * stretched rows in upper_ and lower_ so that neighbouring target rows reuse them.
 */
#include "media/screen/stretch.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace media {

namespace {

// (a * (256 - w) + b * w + 128) / 256 in each colour channel, red and blue
// side by side in one word: the products stay below 2^16 per channel.
Argb blend(Argb a, Argb b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    // The masks keep red and blue in separate 16-bit lanes so their products cannot spill into
    // each other. For example, a channel of 0 against 255 at w = 128 gives (32640 + 128) >> 8 =
    // 128.
    const std::uint32_t redBlue = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t green = (((a & 0xFF00u) * v + (b & 0xFF00u) * w + 0x8000u) >> 8) & 0xFF00u;
    return 0xFF000000u | redBlue | green;
}

}  // namespace

std::vector<SmoothStretch::Tap> SmoothStretch::taps(int pictureLength, int factor, int targetLength) {
    const std::int64_t scaled = std::int64_t{pictureLength} * factor;
    std::vector<Tap> taps(static_cast<std::size_t>(targetLength));
    for (int p = 0; p < targetLength; ++p) {
        // The centre of target pixel p in the scaled picture's pixels, in
        // 1/256ths (rounded), less the half pixel to the first sample.
        const std::int64_t centre = ((2 * p + 1) * scaled * 256 + targetLength) / (2 * std::int64_t{targetLength});
        const auto at = static_cast<int>(centre - 128);
        // At the edges at can be negative, and >> 8 then yields -1. The clamp holds both samples
        // inside 0..scaled-1, so p = 0 in that example reads pixel 0 alone.
        const int before = std::clamp(at >> 8, 0, static_cast<int>(scaled) - 1);
        const int after = std::clamp((at >> 8) + 1, 0, static_cast<int>(scaled) - 1);
        // The scaled picture's pixels are the picture's, `factor` times over.
        Tap& tap = taps[static_cast<std::size_t>(p)];
        tap.first = before / factor;
        tap.second = after / factor;
        // Two samples inside one prescaled block are the same picture pixel, so the blend becomes
        // a plain copy. A zero fraction also folds second onto first, so that both stretchAcross
        // and drawRows take their copy path.
        tap.weight = tap.first == tap.second ? 0 : static_cast<std::uint32_t>(at & 0xFF);
        if (tap.weight == 0) tap.second = tap.first;
    }
    return taps;
}

SmoothStretch::SmoothStretch(Size picture, Size target) : picture_(picture), target_(target) {
    // The factors come from the whole target, placed at the origin.
    const Size factors = prescaleFactors(picture, Rect{0, 0, target.width, target.height});
    columns_ = taps(picture.width, factors.width, target.width);
    rows_ = taps(picture.height, factors.height, target.height);
}

RowRange SmoothStretch::targetRowsReading(RowRange rows) const {
    // The range starts out inverted so that no match can be told apart from a match. It spans from
    // the first reading target row through the last, and comes back as {0, 0} when no target row
    // reads the given rows.
    RowRange reading{target_.height, 0};
    for (int y = 0; y < target_.height; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        const bool reads = (tap.first >= rows.first && tap.first < rows.end) ||
                           (tap.second >= rows.first && tap.second < rows.end);
        if (reads) reading = {std::min(reading.first, y), y + 1};
    }
    return reading.first < reading.end ? reading : RowRange{};
}

void SmoothStretch::stretchAcross(std::span<const Argb> picture, int row, std::vector<Argb>& line) const {
    line.resize(static_cast<std::size_t>(target_.width));
    const Argb* source = picture.data() + static_cast<std::ptrdiff_t>(row) * picture_.width;
    for (std::size_t x = 0; x < line.size(); ++x) {
        const Tap& tap = columns_[x];
        line[x] = tap.weight == 0 ? source[tap.first] : blend(source[tap.first], source[tap.second], tap.weight);
    }
}

void SmoothStretch::drawRows(std::span<const Argb> picture, RowRange rows, Argb* out, int pitch) {
    // The rows stretched across so far in this call: each is made once.
    int upperRow = -1;
    int lowerRow = -1;
    for (int y = rows.first; y < rows.end; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        if (upperRow != tap.first) {
            // When moving down, the new upper row is often the old lower one. For taps (0, 1) and
            // then (1, 2), the buffers are swapped and only row 2 is stretched anew.
            if (lowerRow == tap.first) {
                std::swap(upper_, lower_);
                std::swap(upperRow, lowerRow);
            } else {
                stretchAcross(picture, tap.first, upper_);
                upperRow = tap.first;
            }
        }
        Argb* line = out + static_cast<std::ptrdiff_t>(y - rows.first) * pitch;
        if (tap.weight == 0) {
            // A zero weight needs only the upper row, so lower_ is neither read nor stretched.
            std::copy(upper_.begin(), upper_.end(), line);
            continue;
        }
        if (lowerRow != tap.second) {
            stretchAcross(picture, tap.second, lower_);
            lowerRow = tap.second;
        }
        for (std::size_t x = 0; x < upper_.size(); ++x) line[x] = blend(upper_[x], lower_[x], tap.weight);
    }
}

}  // namespace media
