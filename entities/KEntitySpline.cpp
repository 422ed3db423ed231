/*
 * Implements a curve entity on top of a painter path plus an offset. Translation only changes the
 * offset, so moved copies keep sharing one path. Scaling, rotating, shearing and reversing work on
 * path(), which has the offset applied, and give a spline with its own path and no offset. Code
 * that reads m_path directly must add the offset itself, as the flags and params() do.
 */
#include "entities/KEntitySpline.h"

#include "entities/EntityGeometry.h"

#include <cmath>

KEntitySpline::KEntitySpline(const QPainterPath &path) : m_path(path)
{
    if (m_path.elementCount() == 0)
        return; // not built by the readers; kept harmless
    setFlagsFromPath();
    setBoundingBox(m_path.boundingRect());
}

// The caller supplies the bounds of the unplaced path, so the path is not measured again for each
// placement; the offset is added to them here.
KEntitySpline::KEntitySpline(const QPainterPath &shared, const QPointF &offset, const QRectF &bounds)
    : m_path(shared), m_offset(offset)
{
    if (m_path.elementCount() == 0)
        return;
    setFlagsFromPath();
    setBoundingBox(bounds.left() + offset.x(), bounds.top() + offset.y(), bounds.right() + offset.x(),
                   bounds.bottom() + offset.y());
}

// Needs at least one element, since the first and last are read unchecked; the constructors return
// early on an empty path.
void KEntitySpline::setFlagsFromPath()
{
    // On the placed points, as a spline read back from a file has them.
    const double dx = m_offset.x(), dy = m_offset.y();
    const int n = m_path.elementCount();
    const QPainterPath::Element first = m_path.elementAt(0);
    const QPainterPath::Element last = m_path.elementAt(n - 1);
    setFlag(Closed, QPointF(last.x + dx, last.y + dy) == QPointF(first.x + dx, first.y + dy));
    double s = 0;
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element a = m_path.elementAt(i - 1);
        const QPainterPath::Element b = m_path.elementAt(i);
        // Trapezoid sum over the elements, curve control points included, positive for clockwise
        // with y up. The square (0,0), (0,1), (1,1), (1,0) gives 0 + 2 + 0 = 2. No closing chord
        // is added for an open path.
        s += ((a.y + dy) + (b.y + dy)) * ((b.x + dx) - (a.x + dx));
    }
    setFlag(Clockwise, s > 0);
}

KEntityHandle KEntitySpline::mappedBy(const QTransform &t, const QPointF &ref) const
{
    // path() bakes the offset in first, because the transform acts on placed points.
    return adopt(new KEntitySpline(transformAbout(t, ref).map(path())));
}

KEntityHandle KEntitySpline::translated(double dx, double dy) const
{
    // The path stays shared (a text's glyph outline, or this spline's own):
    // only the offset moves, so a moved drawing holds no second copy of it.
    if (m_path.elementCount() == 0)
        return adopt(new KEntitySpline(m_path));
    return adopt(new KEntitySpline(*this, dx, dy));
}

// Offsets add up over repeated moves: (1, 0) and then (2, 0) leaves (3, 0) on the same shared
// path.
KEntitySpline::KEntitySpline(const KEntitySpline &source, double dx, double dy)
    : m_path(source.m_path), m_offset(source.m_offset + QPointF(dx, dy))
{
    // A move changes neither: the glyphs of a large drawing are not walked again.
    setFlag(Closed, source.isClosed());
    setFlag(Clockwise, source.isClockwise());
    setBoundingBox(source.minX() + dx, source.minY() + dy, source.maxX() + dx, source.maxY() + dy);
}

KEntityHandle KEntitySpline::clone() const
{
    if (isPlacedByOffset()) {
        // The constructor expects unplaced bounds, but only the placed box is at hand. An empty
        // rectangle goes in, and the true box must be set afterwards.
        auto *copy = new KEntitySpline(m_path, m_offset, QRectF());
        copy->setBoundingBox(minX(), minY(), maxX(), maxY());
        return adopt(copy);
    }
    return adopt(new KEntitySpline(m_path));
}

KEntityHandle KEntitySpline::reversed() const
{
    KEntityHandle h = adopt(new KEntitySpline(path().toReversed()));
    h->reverseUserData();
    return h;
}

KEntityHandle KEntitySpline::scaled(const QPointF &ref, double sx, double sy) const
{
    return mappedBy(QTransform::fromScale(sx, sy), ref);
}

KEntityHandle KEntitySpline::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    return mappedBy(t, ref);
}

KEntityHandle KEntitySpline::sheared(const QPointF &ref, double sh, double sv) const
{
    QTransform t;
    t.shear(sh, sv);
    return mappedBy(t, ref);
}

std::vector<QPointF> KEntitySpline::toPoints(double tolerance) const
{
    std::vector<QPointF> pts;
    if (!(tolerance > 0) || !std::isfinite(tolerance) || m_path.elementCount() == 0)
        return pts;
    // Qt flattens curves with a fixed fineness, so the path is enlarged first and the points are
    // shrunk back. A tolerance of 0.05 gives a scale of 5 and a way back of 0.2. Zero and NaN were
    // turned away above, as the division needs a positive number.
    const double s = 0.25 / tolerance;
    const QList<QPolygonF> polys = path().toSubpathPolygons(QTransform::fromScale(s, s));
    if (polys.isEmpty())
        return pts;
    const double back = 4 * tolerance;
    pts.reserve(polys.first().size());
    for (const QPointF &p : polys.first())
        pts.emplace_back(p.x() * back, p.y() * back);
    return pts;
}

QPointF KEntitySpline::nearestPoint(const QPointF &q) const
{
    KNearestPick pick(q);
    const QPainterPath placed = path();
    const int n = placed.elementCount();
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element e = placed.elementAt(i);
        QPointF c;
        if (e.isLineTo()) {
            const QPainterPath::Element a = placed.elementAt(i - 1);
            c = segmentNearestPoint(a.x, a.y, e.x, e.y, q);
        } else if (e.isCurveTo() && i + 2 < n) {
            // A cubic takes three elements, two control points and the end, and starts at the
            // element before them. The guard keeps the reads within the path.
            c = bezierNearestPoint(placed.elementAt(i - 1), e, placed.elementAt(i + 1), placed.elementAt(i + 2), q);
            // Steps over the rest of the cubic: from element 1 to 3, and the loop then goes on at
            // 4.
            i += 2;
        } else {
            continue;
        }
        pick.offer(c);
    }
    return pick.best;
}

QList<double> KEntitySpline::params() const
{
    QList<double> d;
    const double dx = m_offset.x(), dy = m_offset.y();
    const int n = m_path.elementCount();
    d.reserve(n * 3);
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = m_path.elementAt(i);
        // Three numbers per element, so a move followed by one cubic gives four elements and 12
        // values.
        d << double(e.type) << e.x + dx << e.y + dy;
    }
    return d;
}

KCutPath KEntitySpline::toCutPath(double tolerance) const
{
    return chordCutPath(tolerance);
}
