/*
 * Holds an elliptic arc as one KEllipseGeometry, from which the constructor derives the closed and
 * clockwise flags and the bounding box. Each transform builds a new entity through that
 * constructor, so flags and box follow the new geometry. Scaling can turn the shape into a circle
 * or an arc, and shearing turns it into a spline.
 */
#include "entities/KEntityEllipse.h"

#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntitySpline.h"

#include <cmath>

KEntityEllipse::KEntityEllipse(double cx, double cy, double majorX, double majorY, double ratio, double startParam,
                               double endParam)
{
    m_e.centre = QPointF(cx, cy);
    m_e.major = QPointF(majorX, majorY);
    m_e.ratio = ratio;
    m_e.startParam = startParam;
    m_e.endParam = endParam;
    // Closed means the parameters span one full turn, in either direction, within 1e-6. A range of
    // 0 to -2π is closed and clockwise; 0 to π is open and not clockwise.
    setFlag(Closed, std::fabs(std::fabs(endParam - startParam) - 2 * M_PI) < 1e-6);
    setFlag(Clockwise, endParam < startParam);
    setBoundingBox(ellipseArcBoundingRect(m_e));
}

KEntityHandle KEntityEllipse::translated(double dx, double dy) const
{
    return adopt(new KEntityEllipse(m_e.centre.x() + dx, m_e.centre.y() + dy, m_e.major.x(), m_e.major.y(),
                                    m_e.ratio, m_e.startParam, m_e.endParam));
}

KEntityHandle KEntityEllipse::clone() const
{
    return adopt(new KEntityEllipse(m_e.centre.x(), m_e.centre.y(), m_e.major.x(), m_e.major.y(), m_e.ratio,
                                    m_e.startParam, m_e.endParam));
}

// Swapping the two parameters keeps the same curve and reverses its run: 0 to π/2 becomes π/2 to
// 0, which the constructor flags as clockwise.
KEntityHandle KEntityEllipse::reversed() const
{
    KEntityHandle h = adopt(new KEntityEllipse(m_e.centre.x(), m_e.centre.y(), m_e.major.x(), m_e.major.y(),
                                               m_e.ratio, m_e.endParam, m_e.startParam));
    h->reverseUserData();
    return h;
}

KEntityHandle KEntityEllipse::scaled(const QPointF &ref, double sx, double sy) const
{
    const QTransform t = QTransform::fromScale(sx, sy);
    // The scaling in t is about the origin, so the centre is mapped about ref separately, and only
    // the axis, ratio and parameters are taken from r.
    const QPointF c = mapAbout(t, ref, m_e.centre);
    const KEllipseGeometry r = transformEllipse(m_e, t);
    // With both axes equal the shape is circular and is handed on as a simpler type. Parameter
    // steps then equal angle steps, so the span carries over unchanged: a start angle of π/4 with
    // a span of π/2 ends at 3π/4. A full turn becomes a KEntityCircle, anything shorter a
    // KEntityArc.
    if (std::fabs(r.ratio - 1) < 1e-6) {
        const double radius = std::hypot(r.major.x(), r.major.y());
        const double s = ellipsePointAngle(r, r.startParam);
        const double e = s + (r.endParam - r.startParam);
        if (std::fabs(std::fabs(e - s) - 2 * M_PI) < 1e-6)
            return adopt(new KEntityCircle(c.x(), c.y(), radius, s, e < s));
        return adopt(new KEntityArc(c.x(), c.y(), radius, s, e));
    }
    return adopt(new KEntityEllipse(c.x(), c.y(), r.major.x(), r.major.y(), r.ratio, r.startParam, r.endParam));
}

KEntityHandle KEntityEllipse::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    const QPointF c = mapAbout(t, ref, m_e.centre);
    // The axis is a vector, so its tip is mapped as a point and the mapped centre subtracted,
    // which cancels the offset of ref. For centre (10, 0), axis (5, 0) and 90 degrees about the
    // origin, the tip (15, 0) goes to (0, 15), the centre to (0, 10), and the axis becomes (0, 5).
    const QPointF a = mapAbout(t, ref, m_e.centre + m_e.major) - c;
    return adopt(new KEntityEllipse(c.x(), c.y(), a.x(), a.y(), m_e.ratio, m_e.startParam, m_e.endParam));
}

KEntityHandle KEntityEllipse::sheared(const QPointF &ref, double sh, double sv) const
{
    QTransform t;
    t.shear(sh, sv);
    return adopt(new KEntitySpline(transformAbout(t, ref).map(ellipseArcPath(m_e))));
}

std::vector<QPointF> KEntityEllipse::toPoints(double tolerance) const
{
    const QPolygonF p = ellipseToPolygon(m_e.centre.x(), m_e.centre.y(), m_e.major.x(), m_e.major.y(), m_e.ratio,
                                         m_e.startParam, m_e.endParam, tolerance);
    return std::vector<QPointF>(p.begin(), p.end());
}

QPointF KEntityEllipse::nearestPoint(const QPointF &p) const
{
    return ellipseNearestPoint(m_e.centre.x(), m_e.centre.y(), m_e.major.x(), m_e.major.y(), m_e.ratio,
                               m_e.startParam, m_e.endParam, p);
}

QList<double> KEntityEllipse::params() const
{
    return {m_e.centre.x(), m_e.centre.y(), m_e.major.x(), m_e.major.y(), m_e.ratio, m_e.startParam, m_e.endParam};
}

KCutPath KEntityEllipse::toCutPath(double tolerance) const
{
    // Adds no arc segment of its own, unlike KEntityCircle; the tolerance is passed on to
    // chordCutPath.
    return chordCutPath(tolerance);
}
