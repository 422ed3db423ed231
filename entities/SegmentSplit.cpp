/*
 * Cuts a line or arc segment in two at a distance along it, editing the segment in place.
 */
#include "entities/SegmentSplit.h"

#include <cmath>

KPathSegment splitSegmentAt(KPathSegment &s, double x)
{
    KPathSegment first = s;
    if (s.isArc()) {
        const double r = s.v[2];
        // The cut angle takes the sweep's sign: x 5 on radius 10 with sweep -2 gives -0.5 and
        // leaves -1.5.
        const double part = r > 0 ? std::copysign(x / r, s.v[4]) : 0.0;
        first.v[4] = part;
        s.v[3] += part;
        s.v[4] -= part;
        return first;
    }
    const double len = s.v[4];
    const double f = len > 0 ? x / len : 0.0;
    const double px = s.v[0] + (s.v[2] - s.v[0]) * f;
    const double py = s.v[1] + (s.v[3] - s.v[1]) * f;
    first.v[2] = px;
    first.v[3] = py;
    first.v[4] = std::hypot(px - s.v[0], py - s.v[1]);
    s.v[0] = px;
    s.v[1] = py;
    s.v[4] = len - x;
    return first;
}
