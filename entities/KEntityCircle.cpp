/*
 * Keeps a full circle as centre, radius, start angle and direction, and answers every transform
 * with a new entity, leaving the source untouched. Moves, rotations and scalings of equal size on
 * both axes give another circle; uneven scaling gives a KEntityEllipse and shearing a
 * KEntitySpline, because a circle cannot hold those shapes. The end angle is derived from start
 * and direction, and the polygon, ellipse and cut path conversions all read the direction from it.
 */
#include "entities/KEntityCircle.h"

#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntitySpline.h"

#include <cmath>

KEntityCircle::KEntityCircle(double cx, double cy, double radius, double startAngle, bool clockwise)
    : m_cx(cx), m_cy(cy), m_radius(radius), m_startAngle(startAngle), m_clockwise(clockwise)
{
    setFlag(Closed, true);
    setFlag(Clockwise, clockwise);
    setBoundingBox(cx - radius, cy - radius, cx + radius, cy + radius);
}

// A full turn from the start, signed by direction: a start of 0 ends at -2π when clockwise and at
// +2π otherwise.
double KEntityCircle::endAngle() const
{
    return m_clockwise ? m_startAngle - 2 * M_PI : m_startAngle + 2 * M_PI;
}

KEntityHandle KEntityCircle::translated(double dx, double dy) const
{
    return adopt(new KEntityCircle(m_cx + dx, m_cy + dy, m_radius, m_startAngle, m_clockwise));
}

KEntityHandle KEntityCircle::clone() const
{
    return adopt(new KEntityCircle(m_cx, m_cy, m_radius, m_startAngle, m_clockwise));
}

KEntityHandle KEntityCircle::reversed() const
{
    KEntityHandle h = adopt(new KEntityCircle(m_cx, m_cy, m_radius, m_startAngle, !m_clockwise));
    h->reverseUserData();
    return h;
}

// The two scale factors count as equal when |sy/sx| is within 1e-6 of 1. Factors 2 and -2 give k =
// 1, so the result is a circle of twice the radius, and the negative product flips its direction.
// Factors 2 and 3 give k = 1.5 and take the ellipse branch, where the direction lies in the order
// of the start and end parameters instead of in cw.
KEntityHandle KEntityCircle::scaled(const QPointF &ref, double sx, double sy) const
{
    const QTransform t = QTransform::fromScale(sx, sy);
    const QPointF c = mapAbout(t, ref, centre());
    const bool cw = (sx * sy < 0) ? !m_clockwise : m_clockwise;
    const double k = std::fabs(sy / sx);
    if (std::fabs(k - 1) < 1e-6)
        return adopt(new KEntityCircle(c.x(), c.y(), std::fabs(sx) * m_radius, mirroredAngle(m_startAngle, sx, sy), cw));
    const KEllipseGeometry e = circularArc(centre(), m_radius, m_startAngle, endAngle());
    const KEllipseGeometry r = transformEllipse(e, t);
    return adopt(new KEntityEllipse(c.x(), c.y(), r.major.x(), r.major.y(), r.ratio, r.startParam, r.endParam));
}

KEntityHandle KEntityCircle::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    const QPointF c = mapAbout(t, ref, centre());
    // QTransform::rotate takes degrees but the stored angle is in radians, so 90 adds π/2 here.
    return adopt(new KEntityCircle(c.x(), c.y(), m_radius, m_startAngle + degrees * M_PI / 180, m_clockwise));
}

KEntityHandle KEntityCircle::sheared(const QPointF &ref, double sh, double sv) const
{
    const KEllipseGeometry e = circularArc(centre(), m_radius, m_startAngle, endAngle());
    QTransform t;
    t.shear(sh, sv);
    return adopt(new KEntitySpline(transformAbout(t, ref).map(ellipseArcPath(e))));
}

std::vector<QPointF> KEntityCircle::toPoints(double tolerance) const
{
    const QPolygonF p = arcToPolygon(m_cx, m_cy, m_radius, m_startAngle, endAngle(), tolerance);
    return std::vector<QPointF>(p.begin(), p.end());
}

QPointF KEntityCircle::nearestPoint(const QPointF &p) const
{
    return circleNearestPoint(m_cx, m_cy, m_radius, p);
}

QList<double> KEntityCircle::params() const
{
    return {m_cx, m_cy, m_radius, m_startAngle, endAngle()};
}

KCutPath KEntityCircle::toCutPath(double tolerance) const
{
    KCutPath path = KEntity::toCutPath(tolerance);
    // The last argument is the signed sweep, -2π or +2π, which carries the direction; start and
    // end angle alone mark the same point on the circle.
    path.segments.push_back(KPathSegment::arc(m_cx, m_cy, m_radius, m_startAngle, endAngle() - m_startAngle));
    return path;
}
