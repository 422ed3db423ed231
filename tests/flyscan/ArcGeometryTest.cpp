#include "flyscan/ArcGeometry.h"
#include "flyscan/CArc.h"
#include "flyscan/CCircle.h"
#include "flyscan/TSegmentShape.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace NS_ORV_OFS2;

namespace {

CArc makeArc(double sx, double sy, double ex, double ey, int kind, double cx, double cy)
{
    const double s[2] = {sx, sy};
    const double e[2] = {ex, ey};
    return CArc(s, e, TArcInfo{kind, cx, cy});
}

} // namespace

TEST(ArcGeometry, VectorAngleCoversEveryQuadrantAndAxis)
{
    struct Case
    {
        double dx, dy, angle;
    } cases[] = {
        {1, 0, 0},
        {1, 1, kOfsPi / 4},
        {0, 1, std::asin(1.0)},
        {-1, 1, kOfsPi - kOfsPi / 4},
        {-1, 0, kOfsPi},
        {-1, -1, kOfsPi + kOfsPi / 4},
        {0, -1, kOfsPi + std::asin(1.0)},
        {1, -1, kOfsTwoPi - kOfsPi / 4},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(VectorAngle(c.dx, c.dy), c.angle, 1e-12) << c.dx << "," << c.dy;
    // The library's own pi, not the machine's, lies on the negative x axis.
    EXPECT_EQ(VectorAngle(-2, 0), 3.1415926535898);
    EXPECT_EQ(VectorAngle(0, 0), 0.0);
}

TEST(ArcGeometry, HalfCircleSweepAndBulgeFollowTheTurningSense)
{
    const CArc ccw = makeArc(1, 0, -1, 0, 2, 0, 0);
    ASSERT_TRUE(ccw.IsValid());
    EXPECT_NEAR(ccw.GetSweep(), kOfsPi, 1e-12);
    EXPECT_NEAR(ccw.GetBulge(), 1.0, 1e-12);
    EXPECT_EQ(ccw.GetRadius(), 1.0);

    const CArc cw = makeArc(1, 0, -1, 0, 1, 0, 0);
    ASSERT_TRUE(cw.IsValid());
    EXPECT_NEAR(cw.GetSweep(), kOfsPi, 1e-12);
    EXPECT_NEAR(cw.GetBulge(), -1.0, 1e-12);

    // A quarter: counter-clockwise from (1, 0) to (0, 1) is a quarter turn,
    // clockwise the other three quarters.
    EXPECT_NEAR(makeArc(1, 0, 0, 1, 2, 0, 0).GetSweep(), kOfsPi / 2, 1e-9);
    EXPECT_NEAR(makeArc(1, 0, 0, 1, 1, 0, 0).GetSweep(), 3 * kOfsPi / 2, 1e-9);
    EXPECT_NEAR(makeArc(1, 0, 0, 1, 1, 0, 0).GetBulge(), -std::tan(3 * kOfsPi / 8), 1e-9);
}

TEST(ArcGeometry, OffCentreArcsAreAdjustedAndOnlyLargeShiftsAreLogged)
{
    VarnokTest::StreamCapture out(1);
    // The centre 0.001 farther from the end than from the start.
    const CArc slight = makeArc(1, 0, -1.001, 0, 2, 0, 0);
    ASSERT_TRUE(slight.IsValid());
    EXPECT_NEAR(slight.GetRadius(), 1.0005, 1e-12);
    const double *c = slight.GetCenter();
    EXPECT_NEAR(std::hypot(1 - c[0], c[1]), 1.0005, 1e-9);
    EXPECT_NEAR(std::hypot(-1.001 - c[0], c[1]), 1.0005, 1e-9);
    EXPECT_FALSE(out.text().contains("Force adjust"));

    const CArc far = makeArc(1, 0, -1.01, 0, 2, 0, 0);
    ASSERT_TRUE(far.IsValid());
    const double *fc = far.GetCenter();
    EXPECT_NEAR(std::hypot(1 - fc[0], fc[1]), 1.005, 1e-9);
    // Of the two centres the one nearer the given (0, 0) is kept.
    EXPECT_LT(std::hypot(fc[0], fc[1]), 0.2);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("[CArc::CArc]Force adjust center point of arc!\n"), 1) << text.constData();
    EXPECT_TRUE(text.startsWith("[INFO][")) << text.constData();

    // A centre within 5e-4 keeps its place.
    const CArc kept = makeArc(1, 0, -1.0004, 0, 2, 0, 0);
    EXPECT_EQ(kept.GetCenter()[0], 0.0);
    EXPECT_EQ(kept.GetCenter()[1], 0.0);
}

TEST(ArcGeometry, DegenerateArcsAndFullTurns)
{
    // A line gives an arc of zeros that is not valid.
    const CArc line = makeArc(1, 2, 3, 4, 0, 5, 6);
    EXPECT_FALSE(line.IsValid());
    EXPECT_EQ(line.GetRadius(), 0.0);
    EXPECT_EQ(line.GetCenter()[0], 0.0);

    // A radius of 1e-7 cannot be swept.
    EXPECT_FALSE(makeArc(1e-7, 0, -1e-7, 0, 2, 0, 0).IsValid());

    // Start equal to end: the factory makes a circle, a direct arc sweeps 2 pi.
    const double p[2] = {1, 0};
    const TArcInfo turn{1, 0, 0};
    const TSegmentShape shape = MakeSegmentShape(p, p, turn);
    ASSERT_TRUE(shape.pCircle);
    EXPECT_FALSE(shape.pArc);
    EXPECT_FALSE(shape.pLine);
    EXPECT_TRUE(shape.pCircle->IsValid());
    EXPECT_EQ(shape.pCircle->GetSweep(), kOfsTwoPi);
    EXPECT_EQ(CArc(p, p, turn).GetSweep(), kOfsTwoPi);

    const double q[2] = {-1, 0};
    const TSegmentShape arc = MakeSegmentShape(p, q, TArcInfo{2, 0, 0});
    ASSERT_TRUE(arc.pArc);
    EXPECT_EQ(arc.GetCircArc(), arc.pArc.get());
    const TSegmentShape longLine = MakeSegmentShape(p, q, TArcInfo{});
    ASSERT_TRUE(longLine.pLine);
    EXPECT_EQ(longLine.pLine->bValid, 1);
    EXPECT_EQ(longLine.GetCircArc(), nullptr);
    const double r[2] = {1 + 1e-7, 0};
    EXPECT_EQ(MakeSegmentShape(p, r, TArcInfo{}).pLine->bValid, 0);

    // A circle whose ends lie at different radii is not valid.
    const double s[2] = {1.001, 0};
    EXPECT_FALSE(CCircle(p, s, TArcInfo{2, 0, 0}).IsValid());
}

TEST(ArcGeometry, PointRelationOfArcs)
{
    const CArc ccw = makeArc(1, 0, -1, 0, 2, 0, 0); // the upper half
    const CArc cw = makeArc(1, 0, -1, 0, 1, 0, 0);  // the lower half
    const double start[2] = {1, 0};
    for (double tol : {0.0, 1e-9, 0.5, 10.0}) {
        EXPECT_EQ(ccw.PointRelation(start, tol), 0) << tol;
        EXPECT_EQ(cw.PointRelation(start, tol), 0) << tol;
    }
    const double top[2] = {0, 1};
    const double bottom[2] = {0, -1};
    EXPECT_EQ(ccw.PointRelation(top, 1e-6), 0);
    EXPECT_EQ(ccw.PointRelation(bottom, 1e-6), 5);
    EXPECT_EQ(cw.PointRelation(bottom, 1e-6), 0);
    EXPECT_EQ(cw.PointRelation(top, 1e-6), 5);

    const double outside[2] = {0, 2};
    const double inside[2] = {0, 0.5};
    EXPECT_EQ(ccw.PointRelation(outside, 1e-3), 2);
    EXPECT_EQ(ccw.PointRelation(inside, 1e-3), 1);
    EXPECT_EQ(cw.PointRelation(outside, 1e-3), 1);
    EXPECT_EQ(cw.PointRelation(inside, 1e-3), 2);
    // Within the tolerance of the circle counts as on it.
    const double near[2] = {0, 1.0004};
    EXPECT_EQ(ccw.PointRelation(near, 5e-4), 0);

    // An arc through the direction 0: from 7/4 pi counter-clockwise to 1/4 pi.
    const double h = std::sqrt(0.5);
    const CArc wrap = makeArc(h, -h, h, h, 2, 0, 0);
    const double right[2] = {1, 0};
    const double left[2] = {-1, 0};
    EXPECT_EQ(wrap.PointRelation(right, 1e-6), 0);
    EXPECT_EQ(wrap.PointRelation(left, 1e-6), 5);

    const double p[2] = {1, 0};
    const CCircle circle(p, p, TArcInfo{1, 0, 0});
    EXPECT_EQ(circle.PointRelation(left, 1e-6), 0);
    EXPECT_EQ(circle.PointRelation(outside, 1e-3), 1);
    EXPECT_EQ(circle.PointRelation(inside, 1e-3), 2);
    const CCircle ccwCircle(p, p, TArcInfo{2, 0, 0});
    EXPECT_EQ(ccwCircle.PointRelation(outside, 1e-3), 2);
    EXPECT_EQ(ccwCircle.PointRelation(inside, 1e-3), 1);
}

TEST(ArcGeometry, ArcRelationClasses)
{
    const double p[2] = {1, 0};
    const CCircle circle(p, p, TArcInfo{2, 0, 0});
    const CArc upper = makeArc(1, 0, -1, 0, 2, 0, 0);
    const CArc upperBack = makeArc(-1, 0, 1, 0, 1, 0, 0);
    const CArc lower = makeArc(1, 0, -1, 0, 1, 0, 0);
    const CArc otherCircleArc = makeArc(2, 0, -2, 0, 2, 0, 0);
    const CArc shifted = makeArc(1.5, 0, -0.5, 0, 2, 0.5, 0);

    EXPECT_EQ(upper.ArcRelation(otherCircleArc, 1e-3), 0);
    EXPECT_EQ(upper.ArcRelation(shifted, 1e-3), 0);
    EXPECT_EQ(upper.ArcRelation(circle, 1e-3), 2);
    EXPECT_EQ(upper.ArcRelation(upper, 1e-3), 4);
    EXPECT_EQ(upper.ArcRelation(upperBack, 1e-3), 4);
    EXPECT_NE(upper.ArcRelation(lower, 1e-3), 4);
    EXPECT_EQ(circle.ArcRelation(circle, 1e-3), 4);
    EXPECT_EQ(circle.ArcRelation(upper, 1e-3), 3);
    EXPECT_EQ(circle.ArcRelation(otherCircleArc, 1e-3), 0);

    // Partial overlaps on one circle.
    const CArc firstQuarter = makeArc(1, 0, 0, 1, 2, 0, 0);
    const CArc across = makeArc(0, 1, 0, -1, 2, 0, 0); // from 1/2 pi to 3/2 pi
    const CArc before = makeArc(0, -1, 0, 1, 2, 0, 0); // from 3/2 pi to 1/2 pi
    const CArc apart = makeArc(-1, 0, 0, -1, 2, 0, 0); // third quarter
    EXPECT_EQ(upper.ArcRelation(firstQuarter, 1e-3), 1);
    EXPECT_EQ(firstQuarter.ArcRelation(upper, 1e-3), 1);
    EXPECT_EQ(upper.ArcRelation(across, 1e-3), 2);
    EXPECT_EQ(upper.ArcRelation(before, 1e-3), 3);
    EXPECT_EQ(firstQuarter.ArcRelation(apart, 1e-3), 0);
}

TEST(ArcGeometry, CentresOfCirclesThroughTwoPoints)
{
    double cx[2], cy[2];
    // Points farther apart than the diameter: the midpoint twice.
    ASSERT_TRUE(GetCenterPointOfCircle(0, 0, 3, 0, 1, cx, cy));
    EXPECT_EQ(cx[0], 1.5);
    EXPECT_EQ(cx[1], 1.5);
    EXPECT_EQ(cy[0], 0.0);
    EXPECT_EQ(cy[1], 0.0);
    ASSERT_TRUE(GetCenterPointOfCircle(0, 0, 3, 3, 1, cx, cy));
    EXPECT_EQ(cx[0], 1.5);
    EXPECT_EQ(cy[1], 1.5);

    // Near-horizontal pair: the upper centre first.
    GetCenterPointOfCircle(0, 0, 2, 0, std::sqrt(2.0), cx, cy);
    EXPECT_NEAR(cx[0], 1, 1e-12);
    EXPECT_NEAR(cy[0], 1, 1e-9);
    EXPECT_NEAR(cx[1], 1, 1e-12);
    EXPECT_NEAR(cy[1], -1, 1e-9);

    // Exactly the diameter apart: one centre, reached through the small
    // negative discriminant rule when rounding goes below zero.
    GetCenterPointOfCircle(0, 0, 0.3, 0.4, 0.25, cx, cy);
    EXPECT_NEAR(cx[0], 0.15, 1e-6);
    EXPECT_NEAR(cy[0], 0.2, 1e-6);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> coord(-100, 100);
    std::uniform_real_distribution<double> extra(1.0001, 3);
    for (int n = 0; n < 500; ++n) {
        const double x1 = coord(random), y1 = coord(random), x2 = coord(random), y2 = coord(random);
        // Nearly horizontal pairs lose digits in the bisector's slope; they
        // have their own case above.
        if (std::fabs(y1 - y2) < 1)
            continue;
        const double r = std::hypot(x2 - x1, y2 - y1) / 2 * extra(random);
        GetCenterPointOfCircle(x1, y1, x2, y2, r, cx, cy);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(std::hypot(cx[k] - x1, cy[k] - y1), r, 1e-9);
            EXPECT_NEAR(std::hypot(cx[k] - x2, cy[k] - y2), r, 1e-9);
        }
        EXPECT_GT(std::hypot(cx[0] - cx[1], cy[0] - cy[1]), 0);
    }
}

TEST(ArcGeometry, SegmentIntersections)
{
    double x = 0, y = 0;
    // A crossing, with the second segment running clockwise past the first.
    ASSERT_TRUE(IntersectSegments(0, 0, 4, 4, 0, 4, 4, 0, x, y, 1e-6));
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    // The same second segment seen from its right side is refused.
    EXPECT_FALSE(IntersectSegments(0, 0, 4, 4, 4, 0, 0, 4, x, y, 1e-6));
    // Parallel segments share no point, even with boxes within the tolerance.
    EXPECT_FALSE(IntersectSegments(0, 0, 4, 0, 4, 1, 0, 1, x, y, 2));
    // Boxes apart.
    EXPECT_FALSE(IntersectSegments(0, 0, 1, 1, 3, 5, 5, 3, x, y, 1e-6));
    // Segment 1 ends short of segment 2 by less than the tolerance: touching.
    ASSERT_TRUE(IntersectSegments(0, 0, 2 - 5e-7, 0, 2, 1, 2, -1, x, y, 1e-6));
    EXPECT_NEAR(x, 2, 1e-6);
    // Short by more than the tolerance: no crossing.
    EXPECT_FALSE(IntersectSegments(0, 0, 1.9, 0, 2, 1, 2, -1, x, y, 1e-6));
    // Collinear overlap: the denominator vanishes.
    EXPECT_FALSE(IntersectSegments(0, 0, 4, 0, 1, 0, 3, 0, x, y, 1e-6));
    // A denominator of 1e-13 is refused although the other tests pass.
    EXPECT_FALSE(IntersectSegments(0, 0, 1e-7, 0, 0, 1e-6, 0, -1e-6, x, y, 1e-6));
}

TEST(ArcGeometry, LineCircleIntersections)
{
    double xs[2], ys[2];
    int count = -1;
    struct Case
    {
        double x1, y1, x2, y2;
        int count;
        double px[2], py[2];
    } cases[] = {
        {0, -5, 0, 5, 2, {0, 0}, {1, -1}},              // vertical through the centre
        {1 - 1e-7, -5, 1 - 1e-7, 5, 1, {1 - 1e-7, 0}, {0, 0}}, // vertical tangent
        {2, -5, 2, 5, 0, {0, 0}, {0, 0}},               // vertical, missing
        {-5, 0.6, 5, 0.6, 2, {0.8, -0.8}, {0.6, 0.6}}, // horizontal
        {-5, 1, 5, 1, 1, {0, 0}, {1, 0}},               // horizontal tangent
        {-1, -1, 1, 1, 2, {std::sqrt(0.5), -std::sqrt(0.5)}, {std::sqrt(0.5), -std::sqrt(0.5)}},
        {0, std::sqrt(2.0), std::sqrt(2.0), 0, 1, {std::sqrt(0.5), 0}, {std::sqrt(0.5), 0}}, // tangent
        {0, 3, 3, 0, 0, {0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(IntersectLineCircle(c.x1, c.y1, c.x2, c.y2, 0, 0, 1, xs, ys, count));
        ASSERT_EQ(count, c.count) << c.x1 << "," << c.y1;
        for (int k = 0; k < count; ++k) {
            EXPECT_NEAR(xs[k], c.px[k], 1e-6) << c.x1 << "," << c.y1 << " #" << k;
            EXPECT_NEAR(ys[k], c.py[k], 1e-6) << c.x1 << "," << c.y1 << " #" << k;
        }
    }
    EXPECT_FALSE(IntersectLineCircle(1, 1, 1, 1, 0, 0, 1, xs, ys, count));
    EXPECT_EQ(count, 0);
}

TEST(ArcGeometry, FirstCrossingWithARectangle)
{
    const TDrillRect rect{1, 1, -1, -1};
    double out[2] = {0, 0};
    // A line from the centre to the right leaves through the right side.
    const double centre[2] = {0, 0};
    const double right[2] = {3, 0};
    ASSERT_TRUE(calcSegmentRectCrossing(rect, centre, right, TArcInfo{}, out));
    EXPECT_NEAR(out[0], 1, 1e-12);
    EXPECT_NEAR(out[1], 0, 1e-12);
    // A line starting on the top side: the crossing at its start is passed
    // over for the one where it leaves.
    const double onTop[2] = {0, 1};
    const double down[2] = {0, -3};
    ASSERT_TRUE(calcSegmentRectCrossing(rect, onTop, down, TArcInfo{}, out));
    EXPECT_NEAR(out[0], 0, 1e-12);
    EXPECT_NEAR(out[1], -1, 1e-12);
    // A line that stays inside crosses nothing.
    const double inside[2] = {0.5, 0.5};
    EXPECT_FALSE(calcSegmentRectCrossing(rect, centre, inside, TArcInfo{}, out));
    // The crossing at a line's own start does not count.
    const double onRight[2] = {1, 0};
    EXPECT_FALSE(calcSegmentRectCrossing(rect, onRight, right, TArcInfo{}, out));
    const double nearRight[2] = {1 - 2e-6, 0};
    ASSERT_TRUE(calcSegmentRectCrossing(rect, nearRight, right, TArcInfo{}, out));
    EXPECT_NEAR(out[0], 1, 1e-12);

    // The upper half of the circle of radius 2 about (0, -0.5) leaves through
    // the top; the sides count as whole lines, so the crossing lies beyond the
    // rectangle's corner.
    const double s[2] = {2, -0.5};
    const double e[2] = {-2, -0.5};
    ASSERT_TRUE(calcSegmentRectCrossing(rect, s, e, TArcInfo{2, 0, -0.5}, out));
    EXPECT_NEAR(out[0], std::sqrt(1.75), 1e-9);
    EXPECT_NEAR(out[1], 1, 1e-12);
    // The lower half misses the top line's crossings and meets the right one.
    ASSERT_TRUE(calcSegmentRectCrossing(rect, s, e, TArcInfo{1, 0, -0.5}, out));
    EXPECT_NEAR(out[0], 1, 1e-12);
    EXPECT_NEAR(out[1], -0.5 - std::sqrt(3.0), 1e-9);
    // An arc far from every side line crosses none.
    const double fs[2] = {11, 10};
    const double fe[2] = {9, 10};
    EXPECT_FALSE(calcSegmentRectCrossing(rect, fs, fe, TArcInfo{2, 10, 10}, out));
}

TEST(ArcGeometry, RotatePointTurnsClockwiseForPositiveAngles)
{
    double out[2];
    const double p[2] = {1, 0};
    const double origin[2] = {0, 0};
    RotatePoint(out, p, origin, kOfsPi / 2);
    EXPECT_NEAR(out[0], 0, 1e-12);
    EXPECT_NEAR(out[1], -1, 1e-12);
    const double q[2] = {3, 2};
    const double c[2] = {1, 2};
    RotatePoint(out, q, c, -kOfsPi / 2);
    EXPECT_NEAR(out[0], 1, 1e-12);
    EXPECT_NEAR(out[1], 4, 1e-12);
}
