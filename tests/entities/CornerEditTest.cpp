/*
 * Tests two corner edits on polylines, a loop added around a corner and an arc that cuts it off,
 * including the vertices and sizes they refuse. The edit size comes from the global KUserSetting
 * singleton and stays in force until it is set again. Results are read back through the same
 * handle that was passed to the edit.
 */
#include "entities/KEntityPolyline.h"
#include "settings/KUserSetting.h"

#include <QLineF>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using V = QList<KPolylineVertex>;
KEntityHandle square()
{
    return KEntityHandle(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
}
V verts(const KEntityHandle &h)
{
    // The cast is unchecked, so the handle must hold a polyline, also after an edit.
    return static_cast<const KEntityPolyline &>(*h).vertices();
}
void expectAt(const KPolylineVertex &v, double x, double y)
{
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
}
} // namespace

TEST(CornerEdit, LoopAroundASquareCorner)
{
    KUserSetting::instance()->setReleaseOrReverseAngle(2);
    KUserSetting::instance()->setReleaseOrReverseTol(0.05);
    KEntityHandle h = square();
    h->setLayer(5);
    ASSERT_TRUE(KEntity::setReleaseAngle(h, 1));
    const V v = verts(h);
    EXPECT_EQ(h->layer(), 5);
    expectAt(v[1], 8, 0);
    // The loop runs around the outside: 270 degrees of radius 2 about (10, 0).
    double minY = 0;
    int loopEnd = 1;
    // Starts at (8, 0) and stops at the first vertex off that circle, which leaves loopEnd on the
    // last vertex of the loop.
    for (int i = 1; i < v.size(); ++i) {
        if (std::fabs(std::hypot(v[i].x - 10, v[i].y) - 2) > 1e-9)
            break;
        minY = std::min(minY, v[i].y);
        loopEnd = i;
    }
    expectAt(v[loopEnd], 10, 2);
    EXPECT_NEAR(minY, -2, 0.05); // sampled at the loop tolerance
    EXPECT_TRUE(h->isClosed());
}

TEST(CornerEdit, FilletAndLimits)
{
    KUserSetting::instance()->setReleaseOrReverseAngle(2);
    KEntityHandle h = square();
    ASSERT_TRUE(KEntity::setReverseAngle(h, 1));
    const V v = verts(h);
    ASSERT_EQ(v.size(), 6);
    expectAt(v[1], 8, 0);
    // A bulge is the tangent of a quarter of the sweep, so 90 degrees gives tan(pi / 8).
    EXPECT_NEAR(v[1].bulge, std::tan(M_PI / 8), 1e-12);
    expectAt(v[2], 10, 2);
    EXPECT_FALSE(h->isClockwise());

    KUserSetting::instance()->setReleaseOrReverseAngle(6);
    KEntityHandle a = square(), b = square();
    // Size 6 is accepted on a side of 10 although it exceeds half of it; 11 is longer than the
    // side.
    EXPECT_TRUE(KEntity::setReleaseAngle(a, 2));
    EXPECT_TRUE(KEntity::setReverseAngle(b, 2));
    KUserSetting::instance()->setReleaseOrReverseAngle(11);
    KEntityHandle c = square(), d = square();
    EXPECT_FALSE(KEntity::setReleaseAngle(c, 2));
    EXPECT_FALSE(KEntity::setReverseAngle(d, 2));
    EXPECT_EQ(verts(c).size(), 5);
}

TEST(CornerEdit, VertexZeroOfAClosedOutlineAndRejectedVertices)
{
    KUserSetting::instance()->setReleaseOrReverseAngle(2);
    KEntityHandle h = square();
    ASSERT_TRUE(KEntity::setReverseAngle(h, 0));
    const V v = verts(h);
    // Vertex 0 is stored twice in a closed outline, so both copies must move and carry the same
    // bulge.
    expectAt(v.first(), 0, 2);
    expectAt(v.last(), 0, 2);
    EXPECT_EQ(v.last().bulge, v.first().bulge);
    EXPECT_TRUE(h->isClosed());

    KEntityHandle open(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    // The end vertices of an open path have only one side, and index 5 lies past its three
    // vertices.
    EXPECT_FALSE(KEntity::setReverseAngle(open, 0));
    EXPECT_FALSE(KEntity::setReverseAngle(open, 2));
    EXPECT_FALSE(KEntity::setReleaseAngle(open, 5));
    KEntityHandle sq = square();
    EXPECT_FALSE(KEntity::setReverseAngle(sq, 4)) << "the closing duplicate";
    EXPECT_FALSE(KEntity::setReverseAngle(sq, -1));
    // The bulge on vertex 0 makes the side into vertex 1 an arc, which the fillet refuses.
    KEntityHandle arcs(new KEntityPolyline({{0, 0, 0.5}, {10, 0, 0}, {10, 10, 0}}));
    EXPECT_FALSE(KEntity::setReverseAngle(arcs, 1));
    KEntityHandle straight(new KEntityPolyline({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}));
    EXPECT_FALSE(KEntity::setReverseAngle(straight, 1));
    ASSERT_TRUE(KEntity::setReleaseAngle(straight, 1)) << "a half circle around the vertex";
    KEntityHandle twoPoints(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {0, 0, 0}}));
    EXPECT_FALSE(KEntity::setReverseAngle(twoPoints, 1));
    KEntityHandle triangle(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {5, 8, 0}, {0, 0, 0}}));
    EXPECT_TRUE(KEntity::setReverseAngle(triangle, 1));
    KEntityHandle line;
    EXPECT_FALSE(KEntity::setReverseAngle(line, 1));
}
