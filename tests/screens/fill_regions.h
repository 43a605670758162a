// Checks that the fills of a vector picture stay inside their own outlines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/screen/display.h"

namespace screens_test {

struct Box {
    int left, top, right, bottom;  // inclusive
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct SeededRegion {
    int x, y;  // the seed
    Box box;   // where its fill may reach
};

// `outlines` holds the picture's outlines alone (drawn in `border` on black),
// `picture` the finished picture drawn the same way. Every seed must lie in
// an enclosed region of the outlines of its own (not the sky, which reaches
// the screen's edge, and not another seed's region), every pixel of that
// region must lie in the seed's box and be painted, and no other pixel may
// have the paint colour. Returns the faults found, one a line.
std::string checkFills(const media::DisplaySnapshot& outlines, const media::DisplaySnapshot& picture,
                       int border, int paint, const std::vector<SeededRegion>& seeds);

}  // namespace screens_test
