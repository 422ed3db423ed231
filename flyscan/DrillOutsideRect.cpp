/*
 * Computes axis-aligned boxes around drill paths. The drill's box starts at the first vertex and
 * widens by each later one, and for arcs also by the segment's box, since an arc can bulge beyond
 * its ends. The segment's box adds the circle's extremes in the axis directions the arc crosses.
 */
#include "flyscan/DrillOutsideRect.h"

#include "flyscan/ArcGeometry.h"
#include "flyscan/CDrill.h"
#include "flyscan/CTraceLog.h"

#include <algorithm>
#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

// A NaN comes out as 1e10, because std::min keeps its first argument when the comparison fails.
double limited(double v)
{
    return std::max(-1e10, std::min(1e10, v));
}

} // namespace

void calcOutsideRect(TDrillRect &out, const CDrill &drill)
{
    out = TDrillRect::Empty();
    if (drill.vertices.empty()) {
        CTraceLog::Instance().Log(CTraceLog::Warning, "Invalid drill found as calculating outside rectangle!");
        return;
    }
    const TDrillVertex &first = *drill.vertices.front();
    out = TDrillRect{first.y, first.x, first.y, first.x};
    for (size_t i = 1; i < drill.vertices.size(); ++i) {
        const TDrillVertex &previous = *drill.vertices[i - 1];
        const TDrillVertex &vertex = *drill.vertices[i];
        out.Widen(vertex.x, vertex.y);
        if (vertex.arc.nKind != 0) {
            const double start[2] = {previous.x, previous.y};
            const double end[2] = {vertex.x, vertex.y};
            out.Widen(calcSegmentOutsideRect(start, end, vertex.arc));
        }
    }
}

TDrillRect calcSegmentOutsideRect(const double start[2], const double end[2], const TArcInfo &arc)
{
    TDrillRect box = TDrillRect::Empty();
    if (arc.nKind == 0)
        return box;
    box.Widen(limited(start[0]), limited(start[1]));
    box.Widen(limited(end[0]), limited(end[1]));
    const double cx = arc.cx;
    const double cy = arc.cy;
    const double r = std::hypot(start[0] - cx, start[1] - cy);
    // The values are greatest y, greatest x, least y and least x.
    const TDrillRect circle{cy + r, cx + r, cy - r, cx - r};
    // Ends this close together stand for a full circle, whose start and end angles could not tell
    // it from an empty arc.
    if (std::hypot(end[0] - start[0], end[1] - start[1]) <= 5e-4) {
        box.Widen(circle);
        return box;
    }
    // Walk the arc counter-clockwise from q to p.
    const double *p = arc.nKind == 2 ? end : start;
    const double *q = arc.nKind == 2 ? start : end;
    const double l = VectorAngle(q[0] - cx, q[1] - cy);
    const double m = VectorAngle(p[0] - cx, p[1] - cy);
    if (l > m)
        return circle; // the arc passes the direction 0
    // With l = 1 and m = 4 the arc crosses the directions 1.571 and 3.142 but not 4.712, so the
    // box grows to the circle's top and left only.
    if (l < 1.5707963267949 && 1.5707963267949 < m)
        box.fMaxY = std::max(box.fMaxY, cy + r);
    if (l < 3.1415926535898 && 3.1415926535898 < m)
        box.fMinX = std::min(box.fMinX, cx - r);
    if (l < 4.7123889803847 && 4.7123889803847 < m)
        box.fMinY = std::min(box.fMinY, cy - r);
    return box;
}

} // namespace NS_ORV_OFS2
