// The window's picture made on the CPU: the composed picture scaled up by
// whole factors with nearest-neighbour sampling (crisp pixels), then
// stretched smoothly to the 4:3 picture rectangle. The smooth step is the
// bilinear filter a renderer applies to a texture: sample points at pixel
// centres, 8-bit weights, the edges clamped, each row blended across before
// the rows are blended down. So it draws what the renderer's two steps draw,
// with no texture, render target or GPU pass.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "media/screen/compose.h"
#include "media/screen/layout.h"

namespace media {

class SmoothStretch {
public:
    SmoothStretch() = default;
    // Plans the stretch of a picture of `picture` pixels to `target` pixels.
    SmoothStretch(Size picture, Size target);

    Size picture() const { return picture_; }
    Size target() const { return target_; }

    // The target rows that read any of the picture's rows in `rows`.
    RowRange targetRowsReading(RowRange rows) const;

    // Writes target rows [rows.first, rows.end) of the stretched `picture`
    // to `out`, which holds target row rows.first; its rows are `pitch`
    // pixels apart.
    void drawRows(std::span<const Argb> picture, RowRange rows, Argb* out, int pitch);

private:
    // One target pixel along an axis: the two picture pixels it lies
    // between and the weight of the second, 0..255 (0 when both are one).
    struct Tap {
        int first = 0, second = 0;
        std::uint32_t weight = 0;
    };
    static std::vector<Tap> taps(int pictureLength, int factor, int targetLength);
    // The picture's row `row` stretched across into `line`.
    void stretchAcross(std::span<const Argb> picture, int row, std::vector<Argb>& line) const;

    Size picture_, target_;
    std::vector<Tap> columns_, rows_;
    // Rows stretched across for the current call, reused from row to row.
    std::vector<Argb> upper_, lower_;
};

}  // namespace media
