/*
 * Interpolates a smooth path through given points, working in double precision and narrowing each
 * result back to single. The curve is built once in the constructor. Callers take a point's
 * parameter from ParameterAt and then sample between 0 and MaxParameter with At.
 */
#include "flyscan/CSplitCurve.h"

#include "flyscan/ToSingle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NS_ORV_OFS2 {

std::vector<CSplitCurve::Point> CSplitCurve::toPoints(const std::vector<TSplitPoint> &points)
{
    std::vector<Point> out;
    out.reserve(points.size());
    for (const TSplitPoint &p : points)
        out.push_back(Point{double(p.x), double(p.y)});
    return out;
}

CSplitCurve::CSplitCurve(const std::vector<TSplitPoint> &points)
    : m_nPoints(points.size())
    , m_curve(toPoints(points), false, 0.5)
{
}

double CSplitCurve::ParameterAt(size_t index) const
{
    // The NaN for an index past the end carries on through At, which gives a NaN point for it.
    if (index >= m_nPoints)
        return std::numeric_limits<double>::quiet_NaN();
    return m_curve.parameter_at_point(index);
}

double CSplitCurve::MaxParameter() const
{
    return m_curve.max_parameter();
}

TSplitPoint CSplitCurve::At(double s) const
{
    // Tested before the clamp: a NaN would survive it, and an infinity would pass for an end
    // point.
    if (!std::isfinite(s)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return TSplitPoint{nan, nan};
    }
    // The curve looks its segment up by comparisons, so an out-of-range value
    // would index past its knots.
    s = std::min(std::max(s, 0.0), m_curve.max_parameter());
    const Point p = m_curve(s);
    return TSplitPoint{ToSingle(p[0]), ToSingle(p[1])};
}

} // namespace NS_ORV_OFS2
