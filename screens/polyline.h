// Points and polylines of the vector pictures.
#pragma once

#include <span>

namespace screens {

struct Point {
    int x;
    int y;
};

using Polyline = std::span<const Point>;

// One drawLine from the first point to the second, then lineTo each further
// point, all in the current colour. A polyline is closed only where its last
// point repeats its first.
void drawPolyline(Polyline points);

}  // namespace screens
