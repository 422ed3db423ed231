/*
 * Builds circular arcs and derives moved, mirrored, sampled and cuttable forms of them. Angles are
 * in radians and their order carries the direction, so reversing swaps them and the constructor
 * works out flags and box afresh. Each transform passes a new entity through adopt; uneven scaling
 * yields an ellipse and shearing a spline, so a caller cannot count on getting an arc back.
 */
#include "entities/KEntityArc.h"

#include "entities/EntityGeometry.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntitySpline.h"

#include <cmath>

// Mirroring in one axis turns the sweep round: with sx < 0 the angles 0 and M_PI / 2 become M_PI
// and M_PI / 2, so the arc now runs clockwise.
double mirroredAngle(double theta, double sx, double sy)
{
    if (sx < 0 && sy < 0)
        return theta + M_PI; // a half turn
    if (sy < 0)
        return 2 * M_PI - theta;
    if (sx < 0)
        return M_PI - theta;
    return theta;
}

KEntityArc::KEntityArc(double cx, double cy, double radius, double startAngle, double endAngle)
    : m_cx(cx), m_cy(cy), m_radius(radius), m_startAngle(startAngle), m_endAngle(endAngle)
{
    // The gap to a full turn is measured as a length: 0.00002 rad short counts as closed at radius
    // 10 (0.0002) but as open at radius 100 (0.002).
    setFlag(Closed, std::fabs(std::fabs(endAngle - startAngle) - 2 * M_PI) * radius < 0.001);
    setFlag(Clockwise, startAngle > endAngle);
    setBoundingBox(arcBoundingRect(cx, cy, radius, startAngle, endAngle));
}

double KEntityArc::bulge() const
{
    // A half circle gives tan(M_PI / 4) = 1; clockwise arcs give negative values.
    return std::tan((m_endAngle - m_startAngle) / 4);
}

KEntityHandle KEntityArc::translated(double dx, double dy) const
{
    return adopt(new KEntityArc(m_cx + dx, m_cy + dy, m_radius, m_startAngle, m_endAngle));
}

KEntityHandle KEntityArc::clone() const
{
    return adopt(new KEntityArc(m_cx, m_cy, m_radius, m_startAngle, m_endAngle));
}

KEntityHandle KEntityArc::reversed() const
{
    KEntityHandle h = adopt(new KEntityArc(m_cx, m_cy, m_radius, m_endAngle, m_startAngle));
    h->reverseUserData();
    return h;
}

KEntityHandle KEntityArc::scaled(const QPointF &ref, double sx, double sy) const
{
    const QTransform t = QTransform::fromScale(sx, sy);
    const QPointF c = mapAbout(t, ref, centre());
    // Signs do not matter here: factors 2 and -2 keep a circle, 2 and 1 (k = 0.5) need an ellipse.
    const double k = std::fabs(sy / sx);
    if (std::fabs(k - 1) < 1e-6)
        return adopt(new KEntityArc(c.x(), c.y(), std::fabs(sx) * m_radius, mirroredAngle(m_startAngle, sx, sy),
                                    mirroredAngle(m_endAngle, sx, sy)));
    const KEllipseGeometry e = circularArc(centre(), m_radius, m_startAngle, m_endAngle);
    // t knows nothing of ref, so r supplies only axis, ratio and parameters; the centre is c.
    const KEllipseGeometry r = transformEllipse(e, t);
    return adopt(new KEntityEllipse(c.x(), c.y(), r.major.x(), r.major.y(), r.ratio, r.startParam, r.endParam));
}

KEntityHandle KEntityArc::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    const QPointF c = mapAbout(t, ref, centre());
    const double a = degrees * M_PI / 180;
    return adopt(new KEntityArc(c.x(), c.y(), m_radius, m_startAngle + a, m_endAngle + a));
}

KEntityHandle KEntityArc::sheared(const QPointF &ref, double sh, double sv) const
{
    const KEllipseGeometry e = circularArc(centre(), m_radius, m_startAngle, m_endAngle);
    QTransform t;
    t.shear(sh, sv);
    return adopt(new KEntitySpline(transformAbout(t, ref).map(ellipseArcPath(e))));
}

std::vector<QPointF> KEntityArc::toPoints(double tolerance) const
{
    const QPolygonF p = arcToPolygon(m_cx, m_cy, m_radius, m_startAngle, m_endAngle, tolerance);
    return std::vector<QPointF>(p.begin(), p.end());
}

QPointF KEntityArc::nearestPoint(const QPointF &p) const
{
    return arcNearestPoint(m_cx, m_cy, m_radius, m_startAngle, m_endAngle, p);
}

QList<double> KEntityArc::params() const
{
    return {m_cx, m_cy, m_radius, m_startAngle, m_endAngle};
}

KCutPath KEntityArc::toCutPath(double tolerance) const
{
    KCutPath path = KEntity::toCutPath(tolerance);
    // One true arc instead of chords; the last value is the signed sweep, negative when clockwise.
    path.segments.push_back(KPathSegment::arc(m_cx, m_cy, m_radius, m_startAngle, m_endAngle - m_startAngle));
    return path;
}
