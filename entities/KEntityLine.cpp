/*
 * Implements a straight segment whose edits return new entities and leave the original unchanged.
 * Scaling, rotating and shearing differ only in the matrix they build and share mapped(), while
 * translating, cloning and reversing construct the new segment directly. Its points, parameters
 * and cut path come straight from the two stored ends.
 */
#include "entities/KEntityLine.h"

#include "entities/EntityGeometry.h"

KEntityLine::KEntityLine(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2)
{
    setFlag(Clockwise, x1 * y2 - x2 * y1 > 0);
    // The small addition keeps the box of a horizontal or vertical line from having no extent:
    // from (0, 5) to (10, 5) the height is 1e-10.
    setBoundingBox(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1e-10, std::max(y1, y2) + 1e-10);
}

// Affine maps keep lines straight, so mapping the two ends is enough.
KEntityHandle KEntityLine::mapped(const QTransform &t, const QPointF &ref) const
{
    const QPointF a = mapAbout(t, ref, p1());
    const QPointF b = mapAbout(t, ref, p2());
    return adopt(new KEntityLine(a.x(), a.y(), b.x(), b.y()));
}

KEntityHandle KEntityLine::translated(double dx, double dy) const
{
    return adopt(new KEntityLine(m_x1 + dx, m_y1 + dy, m_x2 + dx, m_y2 + dy));
}

KEntityHandle KEntityLine::clone() const
{
    return adopt(new KEntityLine(m_x1, m_y1, m_x2, m_y2));
}

KEntityHandle KEntityLine::reversed() const
{
    KEntityHandle h = adopt(new KEntityLine(m_x2, m_y2, m_x1, m_y1));
    // The user data is reversed on the new entity, to match its swapped ends.
    h->reverseUserData();
    return h;
}

KEntityHandle KEntityLine::scaled(const QPointF &ref, double sx, double sy) const
{
    return mapped(QTransform::fromScale(sx, sy), ref);
}

KEntityHandle KEntityLine::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    return mapped(t, ref);
}

KEntityHandle KEntityLine::sheared(const QPointF &ref, double sh, double sv) const
{
    QTransform t;
    t.shear(sh, sv);
    return mapped(t, ref);
}

// Two points are exact, so the tolerance is not needed.
std::vector<QPointF> KEntityLine::toPoints(double) const
{
    return {p1(), p2()};
}

QPointF KEntityLine::nearestPoint(const QPointF &p) const
{
    return segmentNearestPoint(m_x1, m_y1, m_x2, m_y2, p);
}

QList<double> KEntityLine::params() const
{
    return {m_x1, m_y1, m_x2, m_y2};
}

KCutPath KEntityLine::toCutPath(double tolerance) const
{
    KCutPath path = KEntity::toCutPath(tolerance);
    path.segments.push_back(KPathSegment::line(p1(), p2()));
    return path;
}
