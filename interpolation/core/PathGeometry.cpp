#include "interpolation/core/PathGeometry.h"

#include "interpolation/core/CubicSpline.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <algorithm>
#include <cmath>

namespace interp {

double curvature(const CubicSpline &x, const CubicSpline &y, double s)
{
    const double x1 = x.derivative(1, s);
    const double y1 = y.derivative(1, s);
    const double x2 = x.derivative(2, s);
    const double y2 = y.derivative(2, s);
    const double speedSquared = x1 * x1 + y1 * y1;
    return std::fabs(x1 * y2 - y1 * x2) / std::pow(speedSquared, 1.5);
}

double turningAngle(const Point &a, const Point &b, const Point &c)
{
    const double ux = b[0] - a[0], uy = b[1] - a[1];
    const double vx = c[0] - b[0], vy = c[1] - b[1];
    const double dot = ux * vx + uy * vy;
    double cosine = std::fabs(dot) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    // Rounding can push a straight or reversing pair just above 1; acos would
    // give NaN and hide a reversal.
    if (cosine > 1.0)
        cosine = 1.0;
    const double angle = std::acos(cosine);
    return dot < 0 ? M_PI - angle : angle;
}

double distanceToSegment(const Point &p, const Point &a, const Point &b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

Polyline densify(const Polyline &points, double maxLength)
{
    Polyline out;
    if (points.empty())
        return out;
    out.reserve(points.size());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point &p0 = points[i];
        const Point &p1 = points[i + 1];
        out.push_back(p0);
        const double count = std::floor(distance(p0, p1) / maxLength);
        // Segments that would need absurd numbers of points stay as they are.
        if (!(count >= 1) || !(count <= kMaxSegmentSteps))
            continue;
        const long n = long(count);
        for (long k = 1; k <= n; ++k) {
            const double f = double(k) / double(n + 1);
            out.push_back({p0[0] + (p1[0] - p0[0]) * f, p0[1] + (p1[1] - p0[1]) * f});
        }
    }
    out.push_back(points.back());
    return out;
}

Polyline simplify(const Polyline &points, double maxDistance)
{
    namespace bg = boost::geometry;
    using BPoint = bg::model::d2::point_xy<double>;
    bg::model::linestring<BPoint> line, simplified;
    line.reserve(points.size());
    for (const Point &p : points)
        line.emplace_back(p[0], p[1]);
    bg::simplify(line, simplified, maxDistance);
    Polyline out;
    out.reserve(simplified.size());
    for (const BPoint &p : simplified)
        out.push_back({p.x(), p.y()});
    return out;
}

} // namespace interp
