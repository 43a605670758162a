/*
 * Scales one bank frame to a square RGBA icon by nearest neighbour. Each output pixel takes the
 * source pixel under its centre, looks it up in the default palette and widens it to 8 bits. Black
 * pixels are skipped, so their zeroed bytes leave them fully transparent. A frame or size out of
 * range is refused with GrhError before anything is allocated.
 */
#include "icon.h"

#include <string>

#include "palette.h"

namespace grh {

IconImage renderIcon(const Bank& bank, int frame, int size) {
    if (frame < 0 || frame >= static_cast<int>(bank.frames.size()))
        throw GrhError("the bank has no frame " + std::to_string(frame) + " (it holds " +
                       std::to_string(bank.frames.size()) + ")");
    if (size < 1 || size > MaxIconSize)
        throw GrhError("icon size " + std::to_string(size) + " is outside 1.." + std::to_string(MaxIconSize));
    const Frame& pixels = bank.frames[static_cast<std::size_t>(frame)];
    // The buffer starts all zero, so any pixel the loop skips is transparent black.
    IconImage icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    std::uint8_t* out = icon.rgba.data();
    for (int y = 0; y < size; ++y) {
        // The source pixel under the centre of the output pixel.
        const int sy = (2 * y + 1) * FrameSide / (2 * size);
        for (int x = 0; x < size; ++x, out += 4) {
            const int sx = (2 * x + 1) * FrameSide / (2 * size);
            const Rgb8 c = widen(defaultPalette()[pixels[static_cast<std::size_t>(sy) * FrameSide + sx]]);
            if (c == Rgb8{0, 0, 0}) continue;  // stays fully transparent
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = 255;
        }
    }
    return icon;
}

}  // namespace grh
