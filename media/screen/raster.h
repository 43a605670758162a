// The Screen's geometry: real-coordinate rounding, line clipping and
// rasterising, and box clamping, on a Canvas. Pure functions of their
// arguments; the media operations add the drawing state, locking and pacing.
#pragma once

#include <cstdint>
#include <optional>

#include "media/screen/canvas.h"

namespace media {

// Nearest integer, an exact half to the even neighbour, then the low 16 bits
// as a signed value.
std::int16_t roundCoordinate(float value);

struct Segment {
    int x1, y1, x2, y2;
};

// Clips the segment to the Screen; nothing when no part of it is visible.
std::optional<Segment> clipSegment(Segment line);

// Plots the segment (both ends on the Screen) with the +3/4 biased stepping;
// returns the number of pixels set.
int rasterise(Canvas& canvas, Segment line, std::uint8_t colour);

// drawLine on a canvas: clip, then rasterise. Returns the pixels set.
int drawClippedLine(Canvas& canvas, Segment line, std::uint8_t colour);

// fillBox on a canvas: the box between two opposite corners, edges included,
// clamped to the Screen. Returns the pixels set.
int fillClampedBox(Canvas& canvas, int x1, int y1, int x2, int y2, std::uint8_t colour);

}  // namespace media
