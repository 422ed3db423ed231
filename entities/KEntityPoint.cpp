/*
 * Implements a point entity whose edits compute a new position and build a fresh entity there.
 * Each of them obtains that entity from the virtual make(), so a derived kind that overrides it
 * survives moving, copying and mapping. Painting depends on the current view port, whose zoom
 * factor sets the disc's radius.
 */
#include "entities/KEntityPoint.h"

#include "entities/KViewPort.h"

#include <QPainter>

KEntityPoint::KEntityPoint(double x, double y) : m_x(x), m_y(y)
{
    // The tiny extent keeps the box from being empty in either direction.
    setBoundingBox(x, y, x + 1e-10, y + 1e-10);
}

KEntity *KEntityPoint::make(double x, double y) const
{
    return new KEntityPoint(x, y);
}

KEntityHandle KEntityPoint::mapped(const QTransform &t, const QPointF &ref) const
{
    const QPointF p = mapAbout(t, ref, position());
    return adopt(make(p.x(), p.y()));
}

KEntityHandle KEntityPoint::translated(double dx, double dy) const
{
    return adopt(make(m_x + dx, m_y + dy));
}

KEntityHandle KEntityPoint::clone() const
{
    return adopt(make(m_x, m_y));
}

// A single position has no direction, so a copy is enough.
KEntityHandle KEntityPoint::reversed() const
{
    return clone();
}

KEntityHandle KEntityPoint::scaled(const QPointF &ref, double sx, double sy) const
{
    return mapped(QTransform::fromScale(sx, sy), ref);
}

KEntityHandle KEntityPoint::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    return mapped(t, ref);
}

KEntityHandle KEntityPoint::sheared(const QPointF &ref, double sh, double sv) const
{
    QTransform t;
    t.shear(sh, sv);
    return mapped(t, ref);
}

std::vector<QPointF> KEntityPoint::toPoints(double) const
{
    return {position()};
}

QPointF KEntityPoint::nearestPoint(const QPointF &) const
{
    return position();
}

QList<double> KEntityPoint::params() const
{
    return {m_x, m_y};
}

KCutPath KEntityPoint::toCutPath(double tolerance) const
{
    KCutPath path = KEntity::toCutPath(tolerance);
    // A segment from the point to itself, so that the path has an element although its length is
    // 0.
    path.segments.push_back(KPathSegment::line(position(), position()));
    return path;
}

void KEntityPoint::paint(QPainter *painter)
{
    if (!painter)
        return;
    // Dividing by the zoom cancels the painter's scaling: at factor 2 the radius is 1.5 units,
    // again 3 pixels. A current view port must exist.
    const double r = 3.0 / KViewPort::current()->factor();
    painter->save();
    // A fully transparent pen leaves only the filled disc, without an outline adding to its size.
    painter->setPen(QColor(0, 0, 0, 0));
    painter->setBrush(drawColor(*this));
    painter->drawEllipse(position(), r, r);
    painter->restore();
}
