#include "process/BufferedCutStream.h"

#include "entities/EntityGeometry.h"
#include "geometry/SegmentCount.h"

#include <cmath>

namespace {

// The angle from an arc end to where its tangent leaves the radius r + e, and
// the angle of a chord of that radius that dips e inside r.
double tangentAngle(double r, double e)
{
    return std::acos(r / (r + e));
}
double chordAngle(double r, double e)
{
    return 2 * std::acos((r - e) / (r + e));
}

} // namespace

QPolygonF balancedArcPolygon(double cx, double cy, double r, double a0, double sweep, double tolerance)
{
    const double a1 = a0 + sweep;
    const double e = tolerance / 2;
    const double total = std::abs(sweep);
    const bool usable = std::isfinite(cx) && std::isfinite(cy) && std::isfinite(a0) && std::isfinite(sweep)
                        && std::isfinite(r) && std::isfinite(e) && e > 0 && r > 2 * e && total > 0;
    if (!usable)
        return arcToPolygon(cx, cy, r, a0, a1, tolerance);
    const double sign = sweep < 0 ? -1.0 : 1.0;
    auto at = [&](double radius, double a) { return QPointF(cx + radius * std::cos(a), cy + radius * std::sin(a)); };
    QPolygonF poly;
    const double ends = 2 * tangentAngle(r, e);
    if (total <= ends) {
        // The two end tangents meet within e outside the curve.
        poly << at(r, a0) << at(r / std::cos(total / 2), a0 + sweep / 2) << at(r, a1);
        return poly;
    }
    const double steps = std::ceil((total - ends) / chordAngle(r, e));
    if (!(steps < maxCurveSegments))
        return arcToPolygon(cx, cy, r, a0, a1, tolerance);
    const int n = int(steps);
    // The deviation that makes n chords and the two ends fill the sweep exactly
    // (the filled angle grows with it).
    double lo = 0, hi = e;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        if (2 * tangentAngle(r, mid) + n * chordAngle(r, mid) < total)
            lo = mid;
        else
            hi = mid;
    }
    const double d = hi;
    const double phi = tangentAngle(r, d);
    const double theta = (total - 2 * phi) / n;
    poly.reserve(n + 3);
    poly << at(r, a0);
    for (int k = 0; k <= n; ++k)
        poly << at(r + d, a0 + sign * (phi + k * theta));
    poly << at(r, a1);
    return poly;
}

