/*
 * Turns cut path segments into entities, boxes and points, and points into polylines or polygon
 * rings. A box comes from a temporary entity built for each segment, so it agrees with the box
 * that entity reports. The polyline is built from the sampled points with bulge 0, so arcs become
 * chords there.
 */
#include "entities/CutPathConversions.h"

#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityLine.h"

#include <algorithm>

KEntityHandle segmentToEntity(const KPathSegment &s)
{
    if (s.isArc())
        return KEntityHandle(new KEntityArc(s.cx(), s.cy(), s.radius(), s.startAngle(), s.startAngle() + s.sweep()));
    return KEntityHandle(new KEntityLine(s.x1(), s.y1(), s.x2(), s.y2()));
}

namespace {
template <typename Segments>
QRectF segmentsBoundingRect(const Segments &segments)
{
    QRectF box;
    for (const KPathSegment &s : segments)
        box |= segmentToEntity(s)->boundingRect();
    return box;
}
} // namespace

QRectF cutPathBoundingRect(const KCutPath &path)
{
    return segmentsBoundingRect(path.segments);
}

QRectF cutPathBoundingRect(const QVector<KPathSegment> &segments)
{
    return segmentsBoundingRect(segments);
}

std::vector<QPointF> cutPathToPoints(const KCutPath &path, double tolerance)
{
    std::vector<QPointF> pts;
    // One budget of arc points serves the whole path: what an arc uses is gone for the next, so
    // later arcs may get a lower chord limit.
    long long arcBudget = maxOutlineArcPoints;
    for (const KPathSegment &s : path.segments) {
        if (s.isArc()) {
            const QPolygonF arc = arcToPolygon(s.cx(), s.cy(), s.radius(), s.startAngle(), s.startAngle() + s.sweep(),
                                               tolerance, int(std::min<long long>(arcBudget, maxCurveSegments)));
            arcBudget -= arc.size();
            pts.insert(pts.end(), arc.begin(), arc.end());
        } else {
            // The end is left to the next segment's start. A lone line from (0, 0) to (5, 0) gives
            // (0, 0) here and (5, 0) after the loop.
            pts.push_back(s.startPoint());
        }
    }
    if (!path.segments.empty())
        pts.push_back(path.segments.back().endPoint());
    return pts;
}

KEntityPolyline cutPathToPolyline(const KCutPath &path, double tolerance)
{
    QList<KPolylineVertex> v;
    for (const QPointF &p : cutPathToPoints(path, tolerance))
        v.append({p.x(), p.y(), 0.0});
    return KEntityPolyline(v);
}

KRingPolygon pointsToRing(const std::vector<QPointF> &points, bool forward)
{
    KRingPolygon polygon;
    auto &ring = polygon.outer();
    ring.reserve(points.size());
    if (forward) {
        for (const QPointF &p : points)
            ring.emplace_back(p.x(), p.y());
    } else {
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            ring.emplace_back(it->x(), it->y());
    }
    return polygon;
}
