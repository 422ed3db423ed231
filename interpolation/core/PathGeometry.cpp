/*
 * Measures and resamples paths in the plane. The measuring functions give curvature, turning angle
 * and distance to a segment; densify adds points to long segments, and simplify removes points
 * that lie close to the remaining line. simplify copies the points into Boost's types and runs
 * SpanListDouglasPeucker on them, while the other functions work directly on their arguments and
 * keep no state.
 */
#include "interpolation/core/PathGeometry.h"

#include "interpolation/core/CubicSpline.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace interp {

// The result is unsigned, so left and right bends look the same. Where both first derivatives
// vanish the quotient is 0/0 and the result NaN.
double curvature(const CubicSpline &x, const CubicSpline &y, double s)
{
    const double x1 = x.derivative(1, s);
    const double y1 = y.derivative(1, s);
    const double x2 = x.derivative(2, s);
    const double y2 = y.derivative(2, s);
    const double speedSquared = x1 * x1 + y1 * y1;
    return std::fabs(x1 * y2 - y1 * x2) / std::pow(speedSquared, 1.5);
}

// The turn at b: 0 for straight on, pi for a reversal. From (0,0) over (1,0) to (0,1), dot is -1
// and the cosine 0.707, so pi/4 is mirrored to 3 * pi/4. If b coincides with a or c the result is
// NaN.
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
    // Clamping makes the nearest end count when the foot of the perpendicular falls outside. For p
    // (5,3) and the segment (0,0)-(4,0), t = 20/16 becomes 1 and the distance is hypot(1,3). A
    // zero-length segment measures to a.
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
        // Inserting count points makes count + 1 equal parts, each shorter than maxLength: length
        // 10 with limit 4 gives 2 points and parts of 3.33. A segment of exactly maxLength is
        // halved.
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
    // The loop adds only the start of each segment, so shared points are not doubled and the final
    // one is still due.
    out.push_back(points.back());
    return out;
}

namespace {

namespace bg = boost::geometry;

// Boost.Geometry's Douglas-Peucker step with the same distances, the same
// choice of point and the same limit, but with the spans still to split kept
// in a list: Boost recurses once per kept point, and a long zigzag of a few
// ten thousand corners overflows the stack.
template <typename BPoint>
struct SpanListDouglasPeucker
{
    using distance_strategy_type = bg::strategy::distance::projected_point<void, bg::strategy::distance::pythagoras<void>>;

    // Pops a span, finds its farthest inner point and, if that exceeds the limit, keeps the point
    // and queues both halves. The spans are independent of each other, so their order does not
    // affect the result.
    template <typename Range, typename OutputIterator, typename Distance>
    static OutputIterator apply(const Range &range, OutputIterator out, const Distance &maxDistance)
    {
        namespace services = bg::strategy::distance::services;
        using Comparable = typename services::comparable_type<distance_strategy_type>::type;
        const Comparable distance;
        // The comparable strategy works with squared distances, so the limit is converted to the
        // same scale; a maxDistance of 0.5 is compared as 0.25.
        const auto limit = services::result_from_distance<Comparable, BPoint, BPoint>::apply(distance, maxDistance);
        const auto points = boost::begin(range);
        const size_t n = size_t(boost::size(range));
        if (n == 0)
            return out;
        // Flags by index let the output follow the input order, whatever order the spans are split
        // in.
        std::vector<char> kept(n, 0);
        kept.front() = kept.back() = 1;
        std::vector<std::pair<size_t, size_t>> spans{{0, n - 1}}; // first and last index
        while (!spans.empty()) {
            const auto [first, last] = spans.back();
            spans.pop_back();
            if (last - first < 2)
                continue;
            // Starting below zero lets even a point at distance 0 become the candidate; the strict
            // comparison keeps the first of equally distant points.
            decltype(distance.apply(points[0], points[0], points[0])) farthest(-1.0);
            size_t candidate = first;
            for (size_t i = first + 1; i < last; ++i) {
                const auto d = distance.apply(points[i], points[first], points[last]);
                if (farthest < d) {
                    farthest = d;
                    candidate = i;
                }
            }
            // A point exactly at the limit is dropped, and with it everything between first and
            // last.
            if (limit < farthest) {
                kept[candidate] = 1;
                spans.emplace_back(first, candidate);
                spans.emplace_back(candidate, last);
            }
        }
        for (size_t i = 0; i < n; ++i)
            if (kept[i])
                *out++ = points[i];
        return out;
    }
};

} // namespace

Polyline simplify(const Polyline &points, double maxDistance)
{
    using BPoint = bg::model::d2::point_xy<double>;
    bg::model::linestring<BPoint> line, simplified;
    line.reserve(points.size());
    for (const Point &p : points)
        line.emplace_back(p[0], p[1]);
    bg::simplify(line, simplified, maxDistance, SpanListDouglasPeucker<BPoint>());
    Polyline out;
    out.reserve(simplified.size());
    for (const BPoint &p : simplified)
        out.push_back({p.x(), p.y()});
    return out;
}

} // namespace interp
