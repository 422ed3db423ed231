/*
 * Walks the segments of an outline's cut path in order, adding up their lengths until one contains
 * the point, and returns the first match.
 */
#include "editor/KPathPosition.h"

#include <cmath>

namespace {

constexpr double kOutlineTolerance = 5e-4;
// Below this the outline is a point: a fraction of it means nothing.
constexpr double kMinimumLength = 1e-9;

KPathSegment restOf(const KPathSegment &s, const QPointF &point, double distance)
{
    if (!s.isArc()) {
        KPathSegment rest = KPathSegment::line(point.x(), point.y(), s.x2(), s.y2(), s.flags);
        rest.v[4] = s.length() - distance;
        return rest;
    }
    // An arc is shortened by angle, keeping its direction: radius 10, sweep -2 and distance 5 turn
    // by 0.5, so the start angle drops by 0.5 and the sweep becomes -1.5.
    const double turn = s.radius() > 0 ? distance / s.radius() : 0;
    const double signedTurn = s.sweep() >= 0 ? turn : -turn;
    return KPathSegment::arc(s.cx(), s.cy(), s.radius(), s.startAngle() + signedTurn, s.sweep() - signedTurn,
                             s.flags);
}

} // namespace

KPathPosition pathPositionAt(const KEntity &outline, const QPointF &point)
{
    KPathPosition position;
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return position;
    const KCutPath path = outline.toCutPath(kOutlineTolerance);
    double total = 0;
    for (const KPathSegment &s : path.segments)
        total += s.segmentLength();
    // Written as a negated comparison so that a NaN total is turned away too.
    if (!(total >= kMinimumLength) || !std::isfinite(total))
        return position;
    double passed = 0;
    for (const KPathSegment &s : path.segments) {
        double d = 0;
        if (s.containsPoint(point, &d)) {
            // With segments of 30 and 10, a point 5 into the second gives (30 + 5) / 40 = 0.875.
            const double f = (passed + d) / total;
            // Rounding at the very end of a closed outline is its start.
            position.fraction = f < 1 ? f : 0;
            position.rest = restOf(s, point, d);
            position.found = true;
            return position;
        }
        passed += s.segmentLength();
    }
    return position;
}
