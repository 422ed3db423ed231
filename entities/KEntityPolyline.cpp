/*
 * Implements a chain of straight and circular segments, where the bulge of each vertex shapes the
 * segment to the next one and 0 means straight. Bounds, outline, nearest point and cut path walk
 * the vertex pairs and turn each bulge into an arc through bulgeToArc(). Edits return new
 * entities; those that would make circles into ellipses flatten the outline first and return a
 * spline instead of a polyline.
 */
#include "entities/KEntityPolyline.h"

#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityLine.h"
#include "entities/KEntitySpline.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

KEntityPolyline::KEntityPolyline(const QList<KPolylineVertex> &vertices) : m_vertices(vertices)
{
    // Read through a const reference: the list stays shared with the caller's.
    const QList<KPolylineVertex> &v = m_vertices;
    // Without vertices there is no first() or last() to read, so flags and box are left as the
    // base class set them.
    if (v.isEmpty())
        return;
    const KPolylineVertex &first = v.first();
    const KPolylineVertex &last = v.last();
    // Ends closer than 0.001 count as joined, so a single vertex is closed as well.
    setFlag(Closed, std::hypot(first.x - last.x, first.y - last.y) < 0.001);

    // Starting at the first vertex gives a polyline of one vertex, which has no segments, a box at
    // its position.
    QRectF box(QPointF(first.x, first.y), QSizeF(0, 0));
    for (int i = 0; i + 1 < v.size(); ++i) {
        const KPolylineVertex &a = v[i];
        const KPolylineVertex &b = v[i + 1];
        QRectF r;
        if (a.bulge != 0) {
            const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
            r = arcBoundingRect(arc.cx, arc.cy, arc.radius, arc.startAngle, arc.endAngle);
        } else {
            r = segmentBoundingRect(a.x, a.y, b.x, b.y);
        }
        box |= r;
    }
    setBoundingBox(box);
    setFlag(Clockwise, signedArea() < 0);
}

// Returns twice the area, positive when anticlockwise with y up; the constructor needs only the
// sign.
double KEntityPolyline::signedArea() const
{
    double s = 0;
    for (int i = 0; i + 1 < m_vertices.size(); ++i) {
        const KPolylineVertex &a = m_vertices[i];
        const KPolylineVertex &b = m_vertices[i + 1];
        s += a.x * b.y - b.x * a.y;
        if (a.bulge != 0) {
            const double k = std::fabs(a.bulge);
            const double c = std::hypot(b.x - a.x, b.y - a.y);
            // Radius from chord c and bulge k, the tangent of a quarter of the arc's angle. The
            // term below is twice the area between arc and chord: k = 1 and c = 2 give r = 1 and
            // the term pi, twice that of a half disc.
            const double r = (k * k + 1) * c / (4 * k);
            const double term = 4 * std::atan(k) * r * r - (r - c * k / 2) * c;
            s += a.bulge > 0 ? term : -term;
        }
    }
    return s;
}

KEntityHandle KEntityPolyline::translated(double dx, double dy) const
{
    // Bulges do not depend on position, so only the coordinates move.
    QList<KPolylineVertex> v = m_vertices;
    for (KPolylineVertex &p : v) {
        p.x += dx;
        p.y += dy;
    }
    return adopt(new KEntityPolyline(v));
}

KEntityHandle KEntityPolyline::clone() const
{
    return adopt(new KEntityPolyline(m_vertices));
}

QList<KPolylineVertex> KEntityPolyline::reversedVertices() const
{
    const int n = m_vertices.size();
    QList<KPolylineVertex> v;
    v.reserve(n);
    for (int i = n - 1; i >= 0; --i)
        v.append(m_vertices[i]);
    // New vertex j carries the segment j -> j+1, which is old segment n-2-j walked backwards.
    for (int j = 0; j + 1 < n; ++j)
        v[j].bulge = -m_vertices[n - 2 - j].bulge;
    if (n > 0)
        v[n - 1].bulge = m_vertices[0].bulge;
    return v;
}

KEntityHandle KEntityPolyline::reversed() const
{
    KEntityHandle h = adopt(new KEntityPolyline(reversedVertices()));
    h->reverseUserData();
    return h;
}

// Arcs become chords within a tolerance of 0.001; without vertices the path is empty.
QPainterPath KEntityPolyline::flattenedPath() const
{
    QPainterPath path;
    const std::vector<QPointF> pts = toPoints(0.001);
    if (pts.empty())
        return path;
    path.moveTo(pts.front());
    for (std::size_t k = 1; k < pts.size(); ++k)
        path.lineTo(pts[k]);
    return path;
}

KEntityHandle KEntityPolyline::scaled(const QPointF &ref, double sx, double sy) const
{
    const QTransform t = QTransform::fromScale(sx, sy);
    bool hasArcs = false;
    for (const KPolylineVertex &p : m_vertices)
        hasArcs = hasArcs || std::fabs(p.bulge) >= 1e-6;
    const double q = sy / sx;
    // Arcs stay circular only if both axes scale by the same amount, and without arcs any scaling
    // is exact. Factors 2 and -2 give q = -1 and keep the polyline; 2 and 1 give 0.5 and, with
    // arcs, lead to the spline.
    if (std::fabs(std::fabs(q) - 1) < 1e-6 || !hasArcs || m_vertices.isEmpty()) {
        QList<KPolylineVertex> v = m_vertices;
        for (KPolylineVertex &p : v) {
            const QPointF m = mapAbout(t, ref, QPointF(p.x, p.y));
            p.x = m.x();
            p.y = m.y();
            // A negative ratio means a mirror image, in which arcs bend to the other side. Two
            // negative factors amount to a half turn and keep the bulges.
            if (q < 0)
                p.bulge = -p.bulge;
        }
        return adopt(new KEntityPolyline(v));
    }
    return adopt(new KEntitySpline(transformAbout(t, ref).map(flattenedPath())));
}

KEntityHandle KEntityPolyline::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    QList<KPolylineVertex> v = m_vertices;
    for (KPolylineVertex &p : v) {
        // A rotation keeps size and sense of turn, so the bulges stay valid.
        const QPointF m = mapAbout(t, ref, QPointF(p.x, p.y));
        p.x = m.x();
        p.y = m.y();
    }
    return adopt(new KEntityPolyline(v));
}

KEntityHandle KEntityPolyline::sheared(const QPointF &ref, double sh, double sv) const
{
    if (m_vertices.isEmpty())
        return clone(); // a spline needs at least one element
    QTransform t;
    t.shear(sh, sv);
    // Shearing turns circles into ellipses. The spline is used even when all segments are
    // straight, so callers must not expect a polyline back.
    return adopt(new KEntitySpline(transformAbout(t, ref).map(flattenedPath())));
}

std::vector<QPointF> KEntityPolyline::toPoints(double tolerance) const
{
    std::vector<QPointF> pts;
    if (m_vertices.isEmpty())
        return pts;
    pts.emplace_back(m_vertices[0].x, m_vertices[0].y);
    // One allowance shared by all arcs of the outline, so that many arcs together cannot produce
    // an unbounded number of points. Each arc may use what the earlier ones left, up to its own
    // limit.
    long long arcBudget = maxOutlineArcPoints;
    for (int i = 0; i + 1 < m_vertices.size(); ++i) {
        const KPolylineVertex &a = m_vertices[i];
        const KPolylineVertex &b = m_vertices[i + 1];
        if (a.bulge != 0) {
            const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
            const QPolygonF arcPts = arcToPolygon(arc.cx, arc.cy, arc.radius, arc.startAngle, arc.endAngle,
                                                  tolerance, int(std::min<long long>(arcBudget, maxCurveSegments)));
            arcBudget -= arcPts.size() - 1;
            // The arc's first point is the end of the previous segment, already in the list, so it
            // is skipped. The arc must therefore have at least one point.
            pts.insert(pts.end(), arcPts.begin() + 1, arcPts.end());
        } else {
            pts.emplace_back(b.x, b.y);
        }
    }
    return pts;
}

QPointF KEntityPolyline::nearestPoint(const QPointF &p) const
{
    // Each segment offers its own closest point and the pick keeps the best. With fewer than two
    // vertices nothing is offered and its initial value is returned.
    KNearestPick pick(p);
    for (int i = 0; i + 1 < m_vertices.size(); ++i) {
        const KPolylineVertex &a = m_vertices[i];
        const KPolylineVertex &b = m_vertices[i + 1];
        QPointF c;
        if (a.bulge != 0) {
            const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
            c = arcNearestPoint(arc.cx, arc.cy, arc.radius, arc.startAngle, arc.endAngle, p);
        } else {
            c = segmentNearestPoint(a.x, a.y, b.x, b.y, p);
        }
        pick.offer(c);
    }
    return pick.best;
}

QList<double> KEntityPolyline::params() const
{
    // Three values per vertex: x, y, bulge.
    QList<double> d;
    d.reserve(m_vertices.size() * 3);
    for (const KPolylineVertex &p : m_vertices)
        d << p.x << p.y << p.bulge;
    return d;
}

QList<QPointF> KEntityPolyline::innerVertices() const
{
    QList<QPointF> out;
    // The two ends are left out, so fewer than three vertices give an empty list.
    for (int i = 1; i + 1 < m_vertices.size(); ++i)
        out.append(QPointF(m_vertices[i].x, m_vertices[i].y));
    return out;
}

KCutPath KEntityPolyline::toCutPath(double tolerance) const
{
    KCutPath path = KEntity::toCutPath(tolerance);
    for (int k = 1; k < m_vertices.size(); ++k) {
        const KPolylineVertex &a = m_vertices[k - 1];
        const KPolylineVertex &b = m_vertices[k];
        if (a.bulge != 0) {
            const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
            // Arcs are passed on as arcs, not as chords. The last argument is the sweep, end minus
            // start, so its sign carries the direction.
            path.segments.push_back(
                KPathSegment::arc(arc.cx, arc.cy, arc.radius, arc.startAngle, arc.endAngle - arc.startAngle));
        } else {
            path.segments.push_back(KPathSegment::line(a.x, a.y, b.x, b.y));
        }
    }
    return path;
}

QList<KEntityHandle> KEntityPolyline::splitToSegments() const
{
    QList<KEntityHandle> out;
    // One entity per vertex pair, in order: four vertices give three.
    for (int i = 0; i + 1 < m_vertices.size(); ++i)
        out.append(segmentAt(i));
    return out;
}

KEntityHandle KEntityPolyline::segmentAt(int i) const
{
    // Needs i from 0 to the vertex count minus 2; the index is not checked here.
    const KPolylineVertex &a = m_vertices[i];
    const KPolylineVertex &b = m_vertices[i + 1];
    KEntityHandle h;
    if (a.bulge != 0) {
        const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
        h = KEntityHandle(new KEntityArc(arc.cx, arc.cy, arc.radius, arc.startAngle, arc.endAngle));
    } else {
        h = KEntityHandle(new KEntityLine(a.x, a.y, b.x, b.y));
    }
    // The piece is constructed directly, without adopt(), so the layer is set explicitly.
    h->setLayer(layer());
    return h;
}

KEntityHandle polylineFromPoints(const std::vector<QPointF> &points, bool forward)
{
    QList<KPolylineVertex> v;
    v.reserve(int(points.size()));
    for (const QPointF &p : points)
        v.append({p.x(), p.y(), 0.0});
    if (!forward)
        std::reverse(v.begin(), v.end());
    return KEntityHandle(new KEntityPolyline(v));
}
