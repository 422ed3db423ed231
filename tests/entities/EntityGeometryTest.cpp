#include "entities/EntityGeometry.h"
#include "entities/KEntityPolyline.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(EntityGeometry, BulgeToArc)
{
    const struct { double bulge, cx, cy, r, a0, a1; } table[] = {
        {1, 5, 0, 5, M_PI, 2 * M_PI},
        {-1, 5, 0, 5, M_PI, 0},
        {0, 5, 0, 5, M_PI, 2 * M_PI}, // 0 answers as 1
    };
    for (const auto &row : table) {
        const KArcGeometry a = bulgeToArc(0, 0, 10, 0, row.bulge);
        EXPECT_NEAR(a.cx, row.cx, 1e-12) << row.bulge;
        EXPECT_NEAR(a.cy, row.cy, 1e-12) << row.bulge;
        EXPECT_NEAR(a.radius, row.r, 1e-12) << row.bulge;
        EXPECT_NEAR(a.startAngle, row.a0, 1e-12) << row.bulge;
        EXPECT_NEAR(a.endAngle, row.a1, 1e-12) << row.bulge;
    }
    const KArcGeometry q = bulgeToArc(0, 0, 1, 1, std::tan(M_PI / 8));
    EXPECT_NEAR(std::fabs(q.endAngle - q.startAngle), M_PI / 2, 1e-12);
}

TEST(EntityGeometry, ArcSamplingCounts)
{
    const struct { double r, a1, t; int points; } table[] = {
        {10, 2 * M_PI, 0.01, 71}, {10, M_PI / 2, 0.01, 18}, {10, 2 * M_PI, 0, 3},
        {10, 2 * M_PI, 25, 3},    {0, 1, 0.01, 3},          {10, 1e-9, 0.01, 3},
    };
    for (const auto &row : table) {
        const QPolygonF p = arcToPolygon(1, 2, row.r, 0, row.a1, row.t);
        EXPECT_EQ(p.size(), row.points) << row.r << " " << row.a1 << " " << row.t;
        EXPECT_NEAR(p.last().x(), 1 + row.r * std::cos(row.a1), 1e-12);
    }
    // Ellipse: at least six chords, four times the circle's count.
    EXPECT_EQ(ellipseToPolygon(0, 0, 10, 0, 0.5, 0, 1e-6, 0.01).size(), 7);
    EXPECT_EQ(ellipseToPolygon(0, 0, 10, 0, 0.5, 0, 2 * M_PI, 0.01).size(), 281);
    const QPolygonF e = ellipseToPolygon(1, 1, 0, 10, 0.5, 0, M_PI / 2, 0.01);
    EXPECT_NEAR(e.first().x(), 1, 1e-12);
    EXPECT_NEAR(e.first().y(), 11, 1e-12);
    EXPECT_NEAR(e.last().x(), -4, 1e-12);
    EXPECT_NEAR(e.last().y(), 1, 1e-12);
}

TEST(EntityGeometry, BoxesAndAngleTests)
{
    EXPECT_EQ(arcBoundingRect(0, 0, 1, 0, M_PI), QRectF(QPointF(-1, 0), QPointF(1, 1)));
    const QRectF cw = arcBoundingRect(0, 0, 1, M_PI / 4, -M_PI / 4);
    EXPECT_NEAR(cw.right(), 1, 1e-12);
    EXPECT_EQ(segmentBoundingRect(5, 1, 2, 3), QRectF(QPointF(2, 1), QPointF(5, 3)));
    EXPECT_FALSE(angleInRange(0, 0, M_PI / 2));
    EXPECT_FALSE(angleInRange(3 * M_PI, 0, M_PI / 2));
    EXPECT_TRUE(angleInRange(2 * M_PI + 0.1, 0, 1));
    EXPECT_TRUE(angleInRange(-0.5, 1, -1));
    EXPECT_NEAR(angleBetween(0.1, 2 * M_PI - 0.1), 0.2, 1e-12);
    EXPECT_NEAR(angleBetween(0, 5 * M_PI), M_PI, 1e-12);
    EXPECT_NEAR(angleBetween(1, 1), 0, 1e-12);
}

TEST(EntityGeometry, NearestPoints)
{
    const QPointF s = segmentNearestPoint(0, 0, 10, 0, QPointF(3, 4));
    EXPECT_NEAR(s.x(), 3, 2e-3); // the search compares single-precision distances
    EXPECT_NEAR(s.y(), 0, 1e-6);
    const QPointF end = segmentNearestPoint(0, 0, 10, 0, QPointF(15, 4));
    EXPECT_NEAR(end.x(), 10, 1e-4);
    EXPECT_TRUE(isNoNearestPoint(arcNearestPoint(0, 0, 5, 0, M_PI / 2, QPointF(6, -0.001))));
    const QPointF a = arcNearestPoint(0, 0, 5, 0, M_PI / 2, QPointF(3, 3));
    EXPECT_NEAR(a.x(), 5 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(circleNearestPoint(1, 1, 2, QPointF(1, 1)), QPointF(3, 1));
    const QPointF e = ellipseNearestPoint(0, 0, 10, 0, 0.5, 0, M_PI, QPointF(0, 20));
    EXPECT_NEAR(e.x(), 0, 1e-9);
    EXPECT_NEAR(e.y(), 5, 1e-9);
    EXPECT_TRUE(isNoNearestPoint(ellipseNearestPoint(0, 0, 10, 0, 0.5, 0, M_PI, QPointF(0, -20))));
    const QPointF b = bezierNearestPoint(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), QPointF(5, 20));
    EXPECT_NEAR(b.x(), 5, 3e-3);
    EXPECT_NEAR(b.y(), 7.5, 1e-3);
    EXPECT_EQ(bezierPoint(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.5), QPointF(5, 7.5));
}

TEST(EntityGeometry, PerpendicularFoot)
{
    const KPerpendicularFoot f = perpendicularFoot(QPointF(0, 5), QPointF(0, 5), QPointF(0, 0), QPointF(10, 0));
    EXPECT_NEAR(f.x, 0, 1e-12);
    EXPECT_NEAR(f.y, 0, 1e-12);
    EXPECT_NEAR(f.angle, -270, 1e-9);
    const KPerpendicularFoot g = perpendicularFoot(QPointF(0, 0), QPointF(10, 10), QPointF(10, 0), QPointF(10, 0));
    EXPECT_NEAR(g.x, 5, 1e-9);
    EXPECT_NEAR(g.y, 5, 1e-9);
    const KPerpendicularFoot none = perpendicularFoot(QPointF(0, 0), QPointF(1, 0), QPointF(2, 0), QPointF(3, 0));
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(EntityGeometry, PainterPathToPolylines)
{
    QPainterPath p(QPointF(0, 0));
    p.lineTo(10, 0);
    p.lineTo(10, 10);
    p.lineTo(0, 10);
    p.closeSubpath();
    p.moveTo(50, 50);
    const QList<KEntityHandle> out = pathToPolygons(p, 0.01, false);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(static_cast<const KEntityPolyline &>(*out[0]).vertexCount(), 5);
    EXPECT_TRUE(out[0]->isClosed());
    EXPECT_TRUE(pathToPolygons(p, 0, false).isEmpty());
    const QPolygonF bez = cubicBezierToPolygon(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.01);
    EXPECT_GT(bez.size(), 5);
    EXPECT_NEAR(bez.last().x(), 10, 1e-9);
}

TEST(EntityGeometry, MergingRefusesAnOutlineTooFineForTheClipper)
{
    // One ring of 300 000 points overflowed the stack of the path clipper.
    QPainterPath fine(QPointF(1000, 0));
    const int n = 300000;
    for (int i = 1; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        fine.lineTo(1000 * std::cos(a), 1000 * std::sin(a));
    }
    fine.closeSubpath();
    EXPECT_TRUE(pathToPolygons(fine, 0.01, true).isEmpty());
    // Not merging needs no clipper.
    EXPECT_EQ(pathToPolygons(fine, 0.01, false).size(), 1);

    QPainterPath square(QPointF(0, 0));
    square.lineTo(10, 0);
    square.lineTo(10, 10);
    square.lineTo(0, 10);
    square.closeSubpath();
    EXPECT_EQ(pathToPolygons(square, 0.01, true).size(), 1);
}
