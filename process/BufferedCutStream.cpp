#include "process/BufferedCutStream.h"

#include "entities/EntityGeometry.h"
#include "geometry/SegmentCount.h"

#include <cmath>
#include <limits>

namespace {

using Point = std::array<double, 2>;

bool finitePoint(const Point &p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]);
}

double distance(const Point &a, const Point &b)
{
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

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

BufferedRuns splitAtRunEnds(const BufferedRuns &runs, const BufferedRuns &sampled)
{
    if (runs.size() < 2 || sampled.size() != runs.size())
        return sampled;
    std::vector<Point> stream;
    for (const auto &run : sampled)
        for (const Point &p : run)
            if (finitePoint(p))
                stream.push_back(p);
    if (stream.size() < 2)
        return sampled;

    BufferedRuns out;
    out.emplace_back();
    size_t next = 0;        // the first stream point not yet given out
    Point from = stream[0]; // where the stream stands
    double inputLength = 0; // along the runs, up to the last run end placed
    Point inputAt{};
    bool inputStarted = false;
    for (size_t r = 0; r + 1 < runs.size(); ++r) {
        // This run's end and the path length to it.
        double length = inputLength;
        Point end{};
        bool any = false;
        for (const Point &p : runs[r]) {
            if (!finitePoint(p))
                continue;
            if (inputStarted)
                length += distance(inputAt, p);
            inputAt = p;
            inputStarted = true;
            end = p;
            any = true;
        }
        if (!any)
            return sampled;
        // Its nearest point on the stream ahead, about as far along as the path
        // between the two ends (a closed outline ends where it starts, a
        // crossing lead passes a point twice); the stream rounds corners, so it
        // runs a little shorter.
        const double span = length - inputLength;
        const double least = span * 0.8;
        const double reach = span * 1.05 + 1.0;
        double best = std::numeric_limits<double>::max();
        size_t bestIndex = next;
        Point bestPoint = from;
        Point a = from;
        double walked = 0;
        for (size_t i = next; i < stream.size() && walked <= reach; ++i) {
            const Point &b = stream[i];
            const double dx = b[0] - a[0], dy = b[1] - a[1];
            const double ll = dx * dx + dy * dy;
            double t = ll > 0 ? ((end[0] - a[0]) * dx + (end[1] - a[1]) * dy) / ll : 0.0;
            t = std::min(1.0, std::max(0.0, t));
            const Point q{a[0] + t * dx, a[1] + t * dy};
            const double dq = distance(q, end);
            const double segment = std::sqrt(ll);
            if (walked + segment >= least && dq < best) {
                best = dq;
                bestIndex = i;
                bestPoint = q;
            }
            walked += segment;
            a = b;
        }
        inputLength = length;
        // Stream points before the cut go with this run, then the cut point.
        for (; next < bestIndex; ++next)
            out.back().push_back(stream[next]);
        if (distance(stream[bestIndex], bestPoint) < 1e-9)
            ++next; // the cut falls on a sample
        out.back().push_back(bestPoint);
        from = bestPoint;
        out.emplace_back();
    }
    for (; next < stream.size(); ++next)
        out.back().push_back(stream[next]);
    return out;
}
