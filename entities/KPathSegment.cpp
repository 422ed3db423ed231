/*
 * Stores lines and arcs in the same five numbers and answers geometric questions about them, with
 * the Arc flag choosing the reading in each method. The factories keep flag and numbers in step,
 * so code that writes v or flags directly has to do the same. The point test settles both ends
 * first and hands only inner points to the line or arc helper.
 */
#include "entities/KPathSegment.h"

#include <algorithm>
#include <cmath>

KPathSegment KPathSegment::line(double x1, double y1, double x2, double y2, quint8 flags)
{
    KPathSegment s;
    s.v[0] = x1;
    s.v[1] = y1;
    s.v[2] = x2;
    s.v[3] = y2;
    // segmentLength returns this stored value, so later changes to the coordinates must update it
    // too.
    s.v[4] = std::hypot(x2 - x1, y2 - y1);
    // Flags copied from an arc would otherwise make these coordinates read as centre, radius and
    // angles.
    s.flags = flags & ~Arc;
    return s;
}

KPathSegment KPathSegment::line(const QPointF &a, const QPointF &b, quint8 flags)
{
    return line(a.x(), a.y(), b.x(), b.y(), flags);
}

KPathSegment KPathSegment::arc(double cx, double cy, double radius, double startAngle, double sweep, quint8 flags)
{
    KPathSegment s;
    s.v[0] = cx;
    s.v[1] = cy;
    s.v[2] = radius;
    s.v[3] = startAngle;
    s.v[4] = sweep;
    s.flags = flags | Arc;
    return s;
}

QPointF KPathSegment::startPoint() const
{
    if (isArc())
        return QPointF(v[0] + v[2] * std::cos(v[3]), v[1] + v[2] * std::sin(v[3]));
    return QPointF(v[0], v[1]);
}

QPointF KPathSegment::endPoint() const
{
    if (isArc()) {
        const double a = v[3] + v[4];
        return QPointF(v[0] + v[2] * std::cos(a), v[1] + v[2] * std::sin(a));
    }
    return QPointF(v[2], v[3]);
}

double KPathSegment::endTangentAngle() const
{
    // The tangent is the radius direction turned 90 degrees towards the sweep. A zero sweep takes
    // the clockwise branch, and the result is not brought back into one turn.
    if (isArc())
        return v[4] > 0 ? v[3] + v[4] + M_PI / 2 : v[3] + v[4] - M_PI / 2;
    return std::atan2(v[3] - v[1], v[2] - v[0]);
}

double KPathSegment::startTangentAngle() const
{
    if (isArc())
        return v[4] > 0 ? v[3] + M_PI / 2 : v[3] - M_PI / 2;
    return std::atan2(v[3] - v[1], v[2] - v[0]);
}

double KPathSegment::segmentLength() const
{
    return isArc() ? std::fabs(v[4]) * v[2] : v[4];
}

namespace {

constexpr double kOnPointTolerance = 1e-6;
constexpr double kAxisTolerance = 1e-8;
constexpr double kDirectionToleranceDegrees = 0.1;
constexpr double kNearStartTolerance = 0.01;

bool lineContains(const KPathSegment &s, const QPointF &p, double &distance)
{
    const double x1 = s.x1(), y1 = s.y1(), x2 = s.x2(), y2 = s.y2();
    const double dx = x2 - x1, dy = y2 - y1;
    bool inBox;
    // An axis-parallel line has a box of no width, so it gets a small tolerance across; a sloping
    // line's box is tested exactly.
    if (dx == 0)
        inBox = std::fabs(p.x() - x1) <= kAxisTolerance && p.y() >= std::min(y1, y2) && p.y() <= std::max(y1, y2);
    else if (dy == 0)
        inBox = std::fabs(p.y() - y1) <= kAxisTolerance && p.x() >= std::min(x1, x2) && p.x() <= std::max(x1, x2);
    else
        inBox = p.x() >= std::min(x1, x2) && p.x() <= std::max(x1, x2) && p.y() >= std::min(y1, y2)
            && p.y() <= std::max(y1, y2);
    if (!inBox)
        return false;
    const double fromStart = std::hypot(p.x() - x1, p.y() - y1);
    const double toPoint = std::atan2(p.y() - y1, p.x() - x1) * 180 / M_PI;
    const double along = std::atan2(dy, dx) * 180 / M_PI;
    const double turn = std::fabs(toPoint - along);
    // Directions on either side of 180 degrees differ by nearly a full turn: 179.98 and -179.98
    // give 359.96, which the second test accepts. As the tolerance is an angle, the sideways slack
    // grows with distance, to about 0.17 at 100 from the start.
    if (turn <= kDirectionToleranceDegrees || std::fabs(turn - 360) <= kDirectionToleranceDegrees) {
        distance = fromStart;
        return true;
    }
    // So close to the start the direction is noise.
    if (fromStart <= kNearStartTolerance) {
        distance = 0;
        return true;
    }
    return false;
}

bool arcContains(const KPathSegment &s, const QPointF &p, double &distance)
{
    const double r = s.radius();
    if (std::fabs(std::hypot(p.x() - s.cx(), p.y() - s.cy()) - r) > kOnPointTolerance)
        return false;
    const double start = s.startAngle(), sweep = s.sweep();
    // The angle about the centre, taken a whole number of turns into the sweep's direction from the start.
    double turn = std::fmod(std::atan2(p.y() - s.cy(), p.x() - s.cx()) - start, 2 * M_PI);
    // For a start at 350 degrees and a point at 10, turn is -340 and becomes 20, which is inside a
    // sweep of 30. The bounds are strict because containsPoint has already handled both ends.
    if (sweep >= 0) {
        if (turn < 0)
            turn += 2 * M_PI;
        if (!(turn > 0 && turn < sweep))
            return false;
    } else {
        if (turn > 0)
            turn -= 2 * M_PI;
        if (!(turn < 0 && turn > sweep))
            return false;
    }
    distance = r * std::fabs(turn);
    return true;
}

} // namespace

bool KPathSegment::containsPoint(const QPointF &point, double *distance) const
{
    double d = 0;
    bool on;
    // The start is tested before the end, so the shared point of a full circle counts as the
    // start, at distance 0.
    if (std::hypot(point.x() - startPoint().x(), point.y() - startPoint().y()) <= kOnPointTolerance)
        on = true;
    else if (std::hypot(point.x() - endPoint().x(), point.y() - endPoint().y()) <= kOnPointTolerance)
        on = false;
    else
        on = isArc() ? arcContains(*this, point, d) : lineContains(*this, point, d);
    if (on && distance)
        *distance = d;
    return on;
}
