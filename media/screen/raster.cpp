/*
 * Integer line and box drawing on a Canvas. Real coordinates are rounded and wrapped to 16 bits.
 * Segments are clipped against the Screen by outcodes and then stepped pixel by pixel with a +3/4
 * bias. Boxes are normalised and clamped before each row is filled. rasterise expects both ends on
 * the Screen, so drawClippedLine always runs clipSegment first and draws nothing when that returns
 * nothing.
 */
#include "media/screen/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace media {

namespace {

constexpr int MaxX = ScreenWidth - 1;
constexpr int MaxY = ScreenHeight - 1;

enum OutCode : int { Inside = 0, Left = 1, Right = 2, Above = 4, Below = 8 };

// Within an axis the two bits exclude each other, while a corner region sets one bit of each. For
// example, (-5, -3) gives Left | Above = 5.
int outCode(std::int64_t x, std::int64_t y) {
    int code = Inside;
    if (x < 0) code |= Left;
    else if (x > MaxX) code |= Right;
    if (y < 0) code |= Above;
    else if (y > MaxY) code |= Below;
    return code;
}

// a / b rounded to the nearest integer, halves away from zero (b != 0).
std::int64_t divideRounded(std::int64_t a, std::int64_t b) {
    const bool negative = (a < 0) != (b < 0);
    // Rounding happens on magnitudes, and the sign is restored afterwards. For example, -7 / 2
    // gives q = (14 + 2) / 4 = 4 and so -4.
    const std::int64_t q = (2 * std::llabs(a) + std::llabs(b)) / (2 * std::llabs(b));
    return negative ? -q : q;
}

}  // namespace

std::int16_t roundCoordinate(float value) {
    const double nearest = std::nearbyint(static_cast<double>(value));  // halves to even
    // NaN and the infinities come out as 0.
    if (!std::isfinite(nearest)) return 0;
    // fmod keeps the sign, and the uint16 cast then wraps. For example, 40000 becomes -25536,
    // 70000 becomes 4464 and -1 stays -1.
    const auto low = static_cast<std::int64_t>(std::fmod(nearest, 65536.0));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low));
}

std::optional<Segment> clipSegment(Segment line) {
    std::int64_t x1 = line.x1, y1 = line.y1, x2 = line.x2, y2 = line.y2;
    // Each end moves at most twice (onto a side, then onto the top or
    // bottom), so four rounds suffice; the bound only guards the loop.
    for (int round = 0; round < 8; ++round) {
        const int code1 = outCode(x1, y1);
        const int code2 = outCode(x2, y2);
        if ((code1 | code2) == Inside) {
            return Segment{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)};
        }
        // Both ends lie beyond the same side, so no part of the segment can be visible.
        if ((code1 & code2) != 0) return std::nullopt;
        const bool moveFirst = code1 != Inside;
        const int code = moveFirst ? code1 : code2;
        std::int64_t x = 0, y = 0;
        // When a corner code has both kinds of bit, the left or right side is tried first, and the
        // next round re-tests y. The divisor here cannot be 0, because an end outside on x and
        // another end not outside on that same side differ in x.
        if ((code & (Left | Right)) != 0) {
            x = (code & Left) != 0 ? 0 : MaxX;
            y = y1 + divideRounded((x - x1) * (y2 - y1), x2 - x1);
        } else {
            y = (code & Above) != 0 ? 0 : MaxY;
            x = x1 + divideRounded((y - y1) * (x2 - x1), y2 - y1);
        }
        if (moveFirst) {
            x1 = x;
            y1 = y;
        } else {
            x2 = x;
            y2 = y;
        }
    }
    // This is reached only if the ends have not settled after 8 rounds.
    return std::nullopt;
}

int rasterise(Canvas& canvas, Segment line, std::uint8_t colour) {
    // From the end with the smaller x; a vertical line keeps its given order.
    if (line.x1 > line.x2) {
        std::swap(line.x1, line.x2);
        std::swap(line.y1, line.y2);
    }
    const int dx = line.x2 - line.x1;
    const int dy = line.y2 - line.y1;
    const int stepY = dy < 0 ? -1 : 1;
    const bool alongX = dx > std::abs(dy);  // 45 degrees and vertical step along y
    const int major = std::max(dx, std::abs(dy));
    const int minor = std::min(dx, std::abs(dy));

    // The minor coordinate of pixel k is floor(k * minor / major + 3/4).
    int x = line.x1, y = line.y1;
    // error is 4 times the distance to the next minor step. Take major 4 and minor 1: error starts
    // at 0, so the step after pixel 0 moves the minor axis (floor(1/4 + 3/4) = 1) and sets error
    // to -12. It then climbs by 4 per pixel, and pixels 2 to 4 stay at minor offset 1.
    int error = 4 * minor - major;
    for (int k = 0; k <= major; ++k) {
        canvas.put(x, y, colour);
        if (error >= 0) {
            ++x;
            y += stepY;
            error += 4 * (minor - major);
        } else {
            if (alongX) ++x;
            else y += stepY;
            error += 4 * minor;
        }
    }
    // Every step of the loop plots one pixel, both ends included, so the count is major + 1.
    return major + 1;
}

int drawClippedLine(Canvas& canvas, Segment line, std::uint8_t colour) {
    const auto visible = clipSegment(line);
    return visible ? rasterise(canvas, *visible, colour) : 0;
}

int fillClampedBox(Canvas& canvas, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // A box wholly off the Screen draws nothing and counts 0 pixels.
    if (right < 0 || left > MaxX || bottom < 0 || top > MaxY) return 0;
    const int l = std::clamp(left, 0, MaxX), r = std::clamp(right, 0, MaxX);
    const int t = std::clamp(top, 0, MaxY), b = std::clamp(bottom, 0, MaxY);
    for (int y = t; y <= b; ++y) canvas.fillRow(y, l, r, colour);
    // The count covers the clamped area only. For example, corners (-10, 5) and (3, 5) fill
    // columns 0 to 3 of one row, giving 4.
    return (r - l + 1) * (b - t + 1);
}

}  // namespace media
