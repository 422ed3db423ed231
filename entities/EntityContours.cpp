/*
 * Carries entities to the contour forms of hatching and offsetting and back to polylines on a
 * layer, and sorts contours into nested rings or groups. Curves are sampled at a tolerance, except
 * where a bulge can hold the arc exactly. For rings, the flattened outlines go into one painter
 * path, which is merged and read back before nesting. For groups, leaves are sorted by size so
 * that an outer contour comes before what lies in it, then gathered, oriented and put in order.
 */
#include "entities/EntityContours.h"

#include "entities/CutPathConversions.h"
#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityPolyline.h"
#include "geometry/IslandOffsetter.h"
#include "geometry/LeafBoxIndex.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace bg = boost::geometry;

namespace {

// Kinds whose own toPoints gives the outline. Circles are left out because the callers sample them
// through circleToPolygon.
bool isSampledOutline(int type)
{
    return type == KEntity::Polyline || type == KEntity::Spline || type == KEntity::Arc || type == KEntity::Ellipse
        || type == KEntity::Rectangle;
}

// Sort key for nesting: a box that contains another has at least its width and height, so in
// descending order the outer comes first.
double extentKey(const KEntityHandle &e)
{
    const QRectF r = e->boundingRect();
    return r.width() + r.height();
}

// Rings with points that are not finite have no inside; the polygon
// relations would overflow on them.
bool finiteRing(const KRingPolygon &ring)
{
    for (const KRingPoint &p : ring.outer())
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    return true;
}

KEntityHandle polylineOnLayer(const QList<KPolylineVertex> &vertices, int layer)
{
    KEntityPolyline polyline(vertices);
    // Replaces the layer bits and leaves the other flags as they are. A layer beyond the mask is
    // cut to its low bits, so 65 becomes 1.
    polyline.setFlags((polyline.flags() & ~quint32(KEntity::LayerMask)) | (quint32(layer) & KEntity::LayerMask));
    return polyline.clone();
}

} // namespace

QPolygonF circleToPolygon(const KEntityHandle &circle, double tolerance)
{
    if (!circle)
        return {};
    const QList<double> p = circle->params();
    // Centre x, centre y and radius are needed.
    if (p.size() < 3)
        return {};
    return circleToPolygon(p[0], p[1], p[2], tolerance);
}

void entitiesToContours(const QList<KEntityHandle> &entities, std::vector<HatchContour> &out)
{
    for (const KEntityHandle &e : entities) {
        if (!e)
            continue;
        HatchContour contour;
        if (isSampledOutline(e->type())) {
            const std::vector<QPointF> pts = e->toPoints(0.001);
            if (pts.size() < 3)
                continue;
            for (const QPointF &p : pts)
                contour.addPoint(p);
        } else if (e->type() == KEntity::Circle) {
            for (const QPointF &p : circleToPolygon(e, 0.001))
                contour.addPoint(p);
        } else {
            continue;
        }
        // Set without comparing the ends, so an open arc or polyline counts as closed from its
        // last point to its first.
        contour.closed = true;
        out.push_back(std::move(contour));
    }
}

void reduceExpandOffsetEntities(const QList<KEntityHandle> &entities, QList<BulgePolyline> &out)
{
    for (const KEntityHandle &e : entities) {
        if (!e)
            continue;
        BulgePolyline poly;
        poly.closed = true;
        switch (e->type()) {
        case KEntity::Polyline: {
            const auto *polyline = dynamic_cast<const KEntityPolyline *>(e.data());
            if (!polyline || !e->isClosed())
                continue;
            const QList<KPolylineVertex> &v = polyline->vertexList();
            // Stops before the last vertex, the repeat of the first in a closed polyline, because
            // poly.closed already stands for the closing edge. A square stored as five vertices
            // gives four.
            for (int i = 0; i + 1 < v.size(); ++i)
                poly.vertices.push_back({v[i].x, v[i].y, v[i].bulge});
            break;
        }
        case KEntity::Spline:
        case KEntity::Ellipse:
        case KEntity::Rectangle: {
            const std::vector<QPointF> pts = e->toPoints(0.001);
            // Four points are a triangle with its first corner repeated, the smallest closed
            // outline. The ends must be equal, or the entity is passed over as open.
            if (pts.size() < 4 || pts.front() != pts.back())
                continue;
            for (std::size_t i = 0; i + 1 < pts.size(); ++i)
                poly.vertices.push_back({pts[i].x(), pts[i].y(), 0.0});
            break;
        }
        case KEntity::Circle: {
            const QList<double> p = e->params();
            if (p.size() < 5)
                continue;
            const double cx = p[0], cy = p[1], r = p[2], a = p[3];
            // The bulge is the tangent of a quarter of the sweep, so a half circle has 1, or -1
            // when it runs clockwise. With centre (0, 0), radius 10 and start angle 0 the vertices
            // are (10, 0) and (-10, 0), and the closing edge is the second half.
            const double bulge = p[4] < 0 ? -1.0 : 1.0;
            poly.vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a), bulge});
            poly.vertices.push_back({cx + r * std::cos(a + M_PI), cy + r * std::sin(a + M_PI), bulge});
            break;
        }
        default:
            // This continues the entity loop, not the switch, so nothing is appended; the cases
            // that end in break reach the append below.
            continue;
        }
        out.append(poly);
    }
}

void entitiesToRings(const QList<KEntityHandle> &entities, QList<ContourRing> &out, double tolerance, bool close)
{
    // The outlines share one path because the merge has to see them together: an outline inside
    // another becomes a hole only then.
    QPainterPath path;
    for (const KEntityHandle &e : flattenEntities(entities)) {
        if (!e)
            continue;
        if (isSampledOutline(e->type())) {
            const std::vector<QPointF> pts = e->toPoints(tolerance);
            if (pts.size() < 3)
                continue;
            path.moveTo(pts.front());
            for (std::size_t i = 1; i < pts.size(); ++i)
                path.lineTo(pts[i]);
            if (close && pts.front() != pts.back())
                path.lineTo(pts.front());
        } else if (e->type() == KEntity::Circle) {
            const QPolygonF poly = circleToPolygon(e, tolerance);
            if (poly.isEmpty())
                continue;
            path.moveTo(poly.first());
            for (int i = 1; i < poly.size(); ++i)
                path.lineTo(poly[i]);
        }
    }
    if (path.isEmpty())
        return;
    // Asks for the merge, so overlapping outlines are resolved here. The polylines are just
    // carriers for the points and are dropped after the loop.
    for (const KEntityHandle &polyline : pathToPolygons(path, tolerance, true)) {
        ContourRing ring = polyline->toPoints(tolerance);
        closeClockwise(ring);
        out.append(std::move(ring));
    }
}

void nestContours(const QList<KEntityHandle> &entities, QList<ContourRing> &evenDepth, QList<ContourRing> &oddDepth,
                  double tolerance, bool close)
{
    QList<ContourRing> rings;
    entitiesToRings(entities, rings, tolerance, close); // flattens
    nestRings(rings, evenDepth, oddDepth);
}

void orientContourGroup(QList<KEntityHandle> &group)
{
    for (int i = 0; i < group.size(); ++i) {
        const KEntityHandle &e = group.at(i);
        if (!e)
            continue;
        const bool clockwise = e->isClockwise();
        // The first entity is reversed when it runs clockwise, the others when they do not.
        // Entities already right keep their handle.
        if (i == 0 ? clockwise : !clockwise)
            group[i] = e->reversed();
    }
}

void orderContours(const QList<KEntityHandle> &entities, QList<QList<KEntityHandle>> &groups, double tolerance)
{
    QList<KEntityHandle> leaves;
    for (const KEntityHandle &e : flattenEntities(entities))
        if (e)
            leaves.append(e);
    if (leaves.isEmpty())
        return;
    const QRectF total = entitiesBoundingRect(leaves);
    // A stable sort leaves contours of equal size in their input order, so the grouping is
    // repeatable.
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const KEntityHandle &a, const KEntityHandle &b) { return extentKey(a) > extentKey(b); });

    QList<QList<KEntityHandle>> found;
    // The largest leaf spans the whole drawing, so the rest goes into its group without sampling
    // or comparing a ring.
    if (leaves.first()->boundingRect() == total) {
        found.append(leaves);
        orientContourGroup(found.last());
    } else {
        auto ringOf = [tolerance](const KEntityHandle &e) {
            // The ring type expects clockwise points, so a contour that runs the other way is read
            // backwards.
            return pointsToRing(e->toPoints(tolerance), e->isClockwise());
        };
        // Each group takes, in leaf order, the leaves left whose box its
        // outer's box contains and whose ring lies within the outer's. The
        // box test goes through an index of the leaves left, so text of many
        // small glyphs costs n log n rather than n².
        const int n = leaves.size();
        std::vector<QRectF> boxes;
        boxes.reserve(std::size_t(n));
        for (const KEntityHandle &e : leaves)
            boxes.push_back(e->boundingRect());
        LeafBoxIndex index(boxes);
        std::vector<char> taken(std::size_t(n), 0);
        std::vector<int> candidates;
        // Groups are flat: leaves are tested against the outer alone, so an island within a hole
        // joins the same group as the hole. A leaf already taken cannot start a group of its own.
        for (int outer = 0; outer < n; ++outer) {
            if (taken[std::size_t(outer)])
                continue;
            taken[std::size_t(outer)] = 1;
            // Must come before the query, or the outer would be found as a candidate within its
            // own box.
            index.remove(outer);
            QList<KEntityHandle> group{leaves.at(outer)};
            const QRectF &outerBox = boxes[std::size_t(outer)];
            index.containedIn(outerBox, candidates);
            if (!candidates.empty()) {
                // Sampling is costly, so the outer's ring is made only when some box lies inside
                // its box.
                const KRingPolygon outerRing = ringOf(leaves.at(outer));
                const bool outerUsable = finiteRing(outerRing);
                for (int i : candidates) {
                    if (!outerUsable || !outerBox.contains(boxes[std::size_t(i)]))
                        continue;
                    const KRingPolygon ring = ringOf(leaves.at(i));
                    if (!finiteRing(ring))
                        continue;
                    // The second test keeps an exact duplicate of the outer in its group.
                    if (bg::within(ring, outerRing) || bg::equals(ring, outerRing)) {
                        group.append(leaves.at(i));
                        taken[std::size_t(i)] = 1;
                        // Leaves the index smaller for the outers still to come.
                        index.remove(i);
                    }
                }
            }
            orientContourGroup(group);
            found.append(group);
        }
    }

    std::vector<QPointF> centres;
    centres.reserve(std::size_t(found.size()));
    // Centres are taken per group and in the order of found, since the indices from cornerOrder
    // are used to look up found.
    for (const QList<KEntityHandle> &g : found)
        centres.push_back(entitiesBoundingRect(g).center());
    groups.clear();
    for (int i : cornerOrder(centres))
        groups.append(found.at(i));
}

void bulgePolylineToEntities(const BulgePolyline &polyline, QList<KEntityHandle> &out, int layer)
{
    if (polyline.vertices.size() < 2)
        return;
    QList<KPolylineVertex> vertices;
    // One more than the vertices, for the closing one.
    vertices.reserve(int(polyline.vertices.size()) + 1);
    for (const BulgeVertex &v : polyline.vertices)
        vertices.append({v.x, v.y, v.bulge});
    // The edge back to the start takes its bulge from the last vertex before this one. The bulge
    // copied here has no edge after it.
    if (polyline.closed)
        vertices.append(vertices.first());
    out.append(polylineOnLayer(vertices, layer));
}

void offsetPolylinesToEntities(const std::vector<BulgePolyline> &polylines, QList<KEntityHandle> &out, int layer)
{
    for (const BulgePolyline &p : polylines)
        bulgePolylineToEntities(p, out, layer);
}

void offsetPolylinesToEntities(const QList<BulgePolyline> &polylines, QList<KEntityHandle> &out, int layer)
{
    for (const BulgePolyline &p : polylines)
        bulgePolylineToEntities(p, out, layer);
}

void offsetResultToEntities(const IndexedLoopSet &result, QList<KEntityHandle> &out, int layer)
{
    for (const IndexedLoop &loop : result.ccwLoops)
        bulgePolylineToEntities(loop.polyline, out, layer);
    for (const IndexedLoop &loop : result.cwLoops)
        bulgePolylineToEntities(loop.polyline, out, layer);
}

void contoursToPolylineEntities(const std::vector<HatchContour> &contours, QList<KEntityHandle> &out, int layer)
{
    for (const HatchContour &c : contours) {
        // One point has no edge to draw. The points are taken as they are, and the contour's
        // closed flag is not looked at.
        if (c.points.size() < 2)
            continue;
        QList<KPolylineVertex> vertices;
        vertices.reserve(int(c.points.size()));
        for (const QPointF &p : c.points)
            vertices.append({p.x(), p.y(), 0.0});
        out.append(polylineOnLayer(vertices, layer));
    }
}
