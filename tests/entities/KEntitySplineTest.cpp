/*
 * Checks the spline entity, which wraps a QPainterPath, for direction, box, parameters, sampling,
 * transforms and nearest points. Most tests start from the square of squarePath() and compare with
 * values that follow from its corners. Sampling is also checked on a true curve, where the
 * distance between chord and curve has to respect the tolerance.
 */
#include "entities/EntityGeometry.h"
#include "entities/KEntitySpline.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
QPainterPath squarePath()
{
    QPainterPath p(QPointF(0, 0));
    p.lineTo(10, 0);
    p.lineTo(10, 10);
    p.lineTo(0, 10);
    // Closes the square with a drawn line, so the path has four real segments and ends on its
    // start.
    p.lineTo(0, 0);
    return p;
}
} // namespace

TEST(KEntitySpline, FlagsAndBox)
{
    KEntitySpline sq(squarePath());
    EXPECT_TRUE(sq.isClosed());
    // Twice the area of 100 with a minus sign, so here a negative sum means counter-clockwise.
    EXPECT_FALSE(sq.isClockwise()); // S = -200
    EXPECT_TRUE(KEntitySpline(squarePath().toReversed()).isClockwise());
    EXPECT_EQ(sq.boundingRect(), QRectF(0, 0, 10, 10));
    QPainterPath open(QPointF(0, 0));
    open.lineTo(5, 5);
    EXPECT_FALSE(KEntitySpline(open).isClosed());
}

TEST(KEntitySpline, ParamsOfACubic)
{
    QPainterPath p(QPointF(0, 0));
    p.cubicTo(1, 2, 3, 4, 5, 6);
    const QList<double> d = KEntitySpline(p).params();
    // Each path element gives its QPainterPath element type, then x and y: 0 is a move, 2 begins a
    // curve and 3 marks the rest of its data. Four elements make twelve values.
    EXPECT_EQ(d, (QList<double>{0, 0, 0, 2, 1, 2, 3, 3, 4, 3, 5, 6}));
}

TEST(KEntitySpline, ToPointsTakesTheFirstSubpathOnly)
{
    QPainterPath p = squarePath();
    p.addEllipse(QRectF(20, 20, 5, 5));
    const std::vector<QPointF> pts = KEntitySpline(p).toPoints(0.01);
    // Four corners and the repeated start; points from the ellipse would raise the count.
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_NEAR(pts[2].x(), 10, 1e-9);
    EXPECT_TRUE(KEntitySpline(p).toPoints(0).empty());
    // The cut path raises a zero tolerance to 0.001.
    EXPECT_EQ(KEntitySpline(p).toCutPath(0).size(), 4);
}

TEST(KEntitySpline, CurveSamplesStayNearTheCurve)
{
    QPainterPath p(QPointF(0, 0));
    p.cubicTo(0, 10, 10, 10, 10, 0);
    KEntitySpline s(p);
    for (double tol : {0.1, 0.01, 0.001}) {
        const std::vector<QPointF> pts = s.toPoints(tol);
        ASSERT_GE(pts.size(), 3u);
        for (size_t i = 1; i < pts.size(); ++i) {
            // The middle of a chord is about where it strays furthest from the curve, so its
            // distance measures the sampling error. The factor 1.5 leaves some slack over the
            // tolerance.
            const QPointF mid = (pts[i - 1] + pts[i]) / 2;
            const QPointF on = bezierNearestPoint(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), mid);
            EXPECT_LT(QLineF(mid, on).length(), tol * 1.5) << tol;
        }
    }
}

TEST(KEntitySpline, TransformsAndNearestPoint)
{
    KEntityHandle s(new KEntitySpline(squarePath()));
    s->setLayer(7);
    const KEntityHandle moved = s->translated(1, 2);
    EXPECT_EQ(moved->boundingRect(), QRectF(1, 2, 10, 10));
    EXPECT_EQ(moved->layer(), 7);
    const KEntityHandle rev = s->reversed();
    EXPECT_TRUE(rev->isClockwise());
    const KEntityHandle sc = s->scaled(QPointF(10, 10), 2, 1);
    // About (10, 10), x = 0 moves to 10 - 2 * 10 = -10 and x = 10 stays, so the width becomes 20
    // while y is unchanged.
    EXPECT_EQ(sc->boundingRect(), QRectF(-10, 0, 20, 10));
    const QPointF n = s->nearestPoint(QPointF(5, -3));
    EXPECT_NEAR(n.x(), 5, 2e-3);
    EXPECT_NEAR(n.y(), 0, 1e-9);
    // Moves alone draw no segment, so there is nothing to be near to.
    QPainterPath moves(QPointF(1, 1));
    moves.moveTo(2, 2);
    EXPECT_TRUE(isNoNearestPoint(KEntitySpline(moves).nearestPoint(QPointF())));
}
