/*
 * Checks the polyline entity, whose vertices each carry x, y and a bulge that bends the segment
 * starting there. The tests build entities from literal vertex lists through poly() and read
 * results back through asPoly(). They follow the bulge through area, reversal, scaling, splitting
 * and cut paths, where its sign and its place in the list are easy to get wrong. Empty and
 * single-vertex lists are run through the same operations to show that these still return usable
 * results.
 */
#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
using V = QList<KPolylineVertex>;
KEntityHandle poly(const V &v)
{
    return KEntityHandle(new KEntityPolyline(v));
}
// The handle must hold a polyline and outlive the reference. Scaling and shearing can return a
// spline instead, so check type() first on such results.
const KEntityPolyline &asPoly(const KEntityHandle &h)
{
    return *dynamic_cast<const KEntityPolyline *>(h.data());
}
// Runs counter-clockwise and repeats the first vertex to close itself: five vertices, four
// segments.
V square()
{
    return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
}
} // namespace

TEST(KEntityPolyline, ClosedWithinAThousandth)
{
    EXPECT_TRUE(poly({{0, 0, 0}, {10, 0, 0}, {0.0005, 0, 0}})->isClosed());
    // The limit itself no longer counts: a gap of exactly 0.001 leaves the outline open.
    EXPECT_FALSE(poly({{0, 0, 0}, {10, 0, 0}, {0.001, 0, 0}})->isClosed());
}

TEST(KEntityPolyline, ClockwiseFromSignedAreaWithArcs)
{
    KEntityHandle ccw = poly(square());
    EXPECT_FALSE(ccw->isClockwise());
    EXPECT_TRUE(ccw->reversed()->isClockwise());
    // One open 180 degree arc: its area term alone, positive.
    const KEntityHandle half = poly({{0, 0, 1}, {2, 0, 0}});
    EXPECT_NEAR(asPoly(half).signedArea(), M_PI, 1e-9); // twice the half disc of radius 1
    EXPECT_FALSE(half->isClockwise());
    EXPECT_TRUE(poly({{0, 0, -1}, {2, 0, 0}})->isClockwise());
    // Box includes the arc's top.
    EXPECT_NEAR(poly({{0, 0, -1}, {2, 0, 0}})->maxY(), 1, 1e-12);
    EXPECT_NEAR(half->minY(), -1, 1e-12);
}

TEST(KEntityPolyline, ReversalMovesBulgesToTheirSegments)
{
    const KEntityHandle r = poly({{0, 0, 0.5}, {10, 0, 0}, {10, 10, 0.2}})->reversed();
    const V v = asPoly(r).vertices();
    ASSERT_EQ(v.size(), 3);
    // The 0.5 belonged to the segment from (0, 0) to (10, 0). Reversed, that segment starts at
    // (10, 0) and turns the other way, so -0.5 goes there. The 0.2 on the old last vertex bent no
    // segment and is dropped; the new last vertex keeps its own 0.5, which bends nothing either.
    const double expect[3][3] = {{10, 10, 0}, {10, 0, -0.5}, {0, 0, 0.5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].x, expect[i][0]);
        EXPECT_EQ(v[i].y, expect[i][1]);
        EXPECT_EQ(v[i].bulge, expect[i][2]);
    }
}

TEST(KEntityPolyline, ScaleKeepsPolylineUnlessArcsAreScaledUnevenly)
{
    // Bulges describe circular arcs only. Factors of equal size keep arcs circular, but 2 by 1
    // makes them elliptical, which needs a spline.
    const KEntityHandle arcs = poly({{0, 0, 0.4}, {10, 0, -0.3}, {10, 10, 0}});
    const KEntityHandle mirrored = arcs->scaled(QPointF(0, 0), -1, 1);
    ASSERT_EQ(mirrored->type(), KEntity::Polyline);
    // Mirroring turns the arc's direction round, so the bulge changes sign.
    EXPECT_EQ(asPoly(mirrored).vertices()[0].bulge, -0.4);
    EXPECT_EQ(asPoly(mirrored).vertices()[1].x, -10);
    const KEntityHandle doubled = arcs->scaled(QPointF(5, 5), 2, 2);
    ASSERT_EQ(doubled->type(), KEntity::Polyline);
    EXPECT_EQ(asPoly(doubled).vertices()[0].bulge, 0.4);
    // Scaled about (5, 5): 5 + (0 - 5) * 2 = -5.
    EXPECT_EQ(asPoly(doubled).vertices()[0].x, -5);
    EXPECT_EQ(arcs->scaled(QPointF(0, 0), 2, 1)->type(), KEntity::Spline);
    // Straight segments survive uneven factors, so the square stays a polyline. Shearing gives a
    // spline even when both factors are 0.
    EXPECT_EQ(poly(square())->scaled(QPointF(0, 0), 2, 1)->type(), KEntity::Polyline);
    EXPECT_EQ(poly(square())->sheared(QPointF(0, 0), 0, 0)->type(), KEntity::Spline);
}

TEST(KEntityPolyline, RotationIsExactAtQuarterTurns)
{
    const KEntityHandle r = poly(square())->rotated(QPointF(0, 0), 90);
    const V v = asPoly(r).vertices();
    // Compared without tolerance: the computed cosine of 90 degrees is not quite 0 and would leave
    // about 6e-16 here.
    EXPECT_EQ(v[1].x, 0);
    EXPECT_EQ(v[1].y, 10);
}

TEST(KEntityPolyline, NearestPointTiesGoToTheEarlierSegment)
{
    // (5, 5) is 5 from both the first edge (y = 0) and the second (x = 10).
    const QPointF p = poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}})->nearestPoint(QPointF(5, 5));
    // The position along the edge is only approximate, hence the wider tolerance; y must lie on
    // the edge.
    EXPECT_NEAR(p.x(), 5, 2e-3);
    EXPECT_NEAR(p.y(), 0, 1e-9);
    // Arcs answer nothing at their end points.
    EXPECT_TRUE(isNoNearestPoint(poly({{0, 0, 1}, {2, 0, 0}})->nearestPoint(QPointF(5, 0))));
}

TEST(KEntityPolyline, ParamsInnerVerticesAndSplit)
{
    const KEntityHandle two = poly({{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(two->innerVertices().isEmpty());
    // Three values for each of the two vertices.
    EXPECT_EQ(two->params().size(), 6);
    KEntityHandle sq = poly({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    sq->setLayer(4);
    sq->setUserValue("li", QVariantMap{{"t", 1}});
    sq->setFlag(KEntity::Marker);
    // The first and last vertices are left out, so five vertices leave three.
    EXPECT_EQ(sq->innerVertices().size(), 3);
    const QList<KEntityHandle> parts = asPoly(sq).splitToSegments();
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0]->type(), KEntity::Line);
    EXPECT_EQ(parts[1]->type(), KEntity::Arc);
    // The bulge sat on the second vertex, so it shapes the second part.
    EXPECT_NEAR(static_cast<const KEntityArc &>(*parts[1]).bulge(), 1, 1e-12);
    for (const KEntityHandle &p : parts) {
        // The parts inherit the layer, but user data and the marker flag stay behind with the
        // whole outline.
        EXPECT_EQ(p->layer(), 4);
        EXPECT_TRUE(p->userData().isEmpty());
        EXPECT_FALSE(p->flags() & KEntity::Marker);
    }
}

TEST(KEntityPolyline, StartPointCloseToAVertex)
{
    KEntityHandle sq = poly(square());
    sq->setOrder(9);
    const KEntityHandle moved = sq->startPointCloseTo(QPointF(10.2, 9.9));
    const V v = asPoly(moved).vertices();
    // The old closing duplicate goes and the new start is repeated at the end, so the count stays
    // at five. The next vertex is (0, 10), which shows that the direction is kept.
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(QPointF(v.first().x, v.first().y), QPointF(10, 10));
    EXPECT_EQ(QPointF(v.last().x, v.last().y), QPointF(10, 10));
    EXPECT_EQ(QPointF(v[1].x, v[1].y), QPointF(0, 10));
    EXPECT_TRUE(moved->isClosed());
    EXPECT_EQ(moved->order(), 9);
    // Open outlines are cloned.
    const KEntityHandle open = poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    EXPECT_EQ(asPoly(open->startPointCloseTo(QPointF(10, 10))).vertices()[0].x, 0);
}

TEST(KEntityPolyline, EmptyAndSingleVertexAreHarmless)
{
    for (const V &v : {V{}, V{{3, 4, 0.5}}}) {
        const KEntityHandle e = poly(v);
        // An empty outline must not be closed, while a single vertex may answer either way.
        EXPECT_FALSE(e->isClosed() && v.isEmpty());
        EXPECT_EQ(e->toPoints(0.01).size(), size_t(v.size()));
        EXPECT_TRUE(isNoNearestPoint(e->nearestPoint(QPointF(1, 1))));
        EXPECT_TRUE(e->toCutPath(0.01).isEmpty());
        // These checks only ask for a handle that is not null, even for a scale by 0.
        EXPECT_TRUE(e->scaled(QPointF(0, 0), 2, 1));
        EXPECT_TRUE(e->scaled(QPointF(0, 0), 0, 0));
        EXPECT_TRUE(e->sheared(QPointF(0, 0), 0.5, 0));
        EXPECT_TRUE(e->rotated(QPointF(0, 0), 30));
        EXPECT_TRUE(e->reversed());
        EXPECT_TRUE(e->innerVertices().isEmpty());
        EXPECT_TRUE(asPoly(e).splitToSegments().isEmpty());
        EXPECT_TRUE(e->startPointCloseTo(QPointF()));
    }
    EXPECT_EQ(poly({})->boundingRect(), QRectF(0, 0, 0, 0));
}

TEST(KEntityPolyline, CutPathFromBulges)
{
    const KCutPath up = poly({{0, 0, 1}, {2, 0, 0}})->toCutPath(0.01);
    ASSERT_EQ(up.size(), 1);
    const KPathSegment &s = up.segments.front();
    EXPECT_TRUE(s.isArc());
    EXPECT_NEAR(s.cx(), 1, 1e-12);
    EXPECT_NEAR(s.radius(), 1, 1e-12);
    // The arc starts at (0, 0), to the left of its centre (1, 0), hence at angle π. It then sweeps
    // half a turn counter-clockwise.
    EXPECT_NEAR(s.startAngle(), M_PI, 1e-12);
    EXPECT_NEAR(s.sweep(), M_PI, 1e-12);
    EXPECT_NEAR(poly({{0, 0, -1}, {2, 0, 0}})->toCutPath(0.01).segments.front().sweep(), -M_PI, 1e-12);
    const KCutPath sq = poly(square())->toCutPath(0.01);
    EXPECT_EQ(sq.size(), 4);
    EXPECT_EQ(sq.closed, 1);
    // Compared exactly, so the last segment has to end on the very point where the first begins.
    EXPECT_EQ(sq.segments.back().endPoint(), sq.segments.front().startPoint());
}

TEST(KEntityPolyline, FromPoints)
{
    const std::vector<QPointF> pts = {{0, 0}, {1, 0}, {1, 1}};
    // A y of 1 can only come from the last point given, so with false the list begins at that end.
    EXPECT_EQ(asPoly(polylineFromPoints(pts, false)).vertices()[0].y, 1);
    EXPECT_EQ(asPoly(polylineFromPoints(pts, true)).vertices()[0].y, 0);
}
