/*
 * Draws point lists as connected segments through the media layer's pen.
 */
#include "screens/polyline.h"

#include "media/media.h"

namespace screens {

void drawPolyline(Polyline points) {
    // Zero or one point draws nothing.
    if (points.size() < 2) return;
    media::drawLine(points[0].x, points[0].y, points[1].x, points[1].y);
    for (const Point& p : points.subspan(2)) media::lineTo(p.x, p.y);
}

}  // namespace screens
