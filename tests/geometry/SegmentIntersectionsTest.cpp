/*
 * Checks intersection routines with hand-computed geometry, first for infinite or full shapes and
 * then for bounded segments. The line and circle tests examine result kinds, counts and
 * parameters, including parallel, tangent, coincident and zero-length input. The table test then
 * runs pairs of bulge segments, straight or curved, through intersectSegments, where a hit must
 * also lie within the sweep of each arc. Where two points come back, their order is not part of
 * what is checked.
 */
#include "geometry/SegmentIntersections.h"
#include "OffsetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OffsetTest;

namespace {

// Compares each axis on its own with a strict limit. A NaN coordinate makes the result false, so
// such a point fails the expectation.
bool near(const PointD &a, const PointD &b, double e = 1e-9)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e;
}

} // namespace

TEST(SegmentIntersections, LineLineKinds)
{
    LineLineResult r = intersectLines({0, 0}, {2, 2}, {0, 2}, {2, 0});
    EXPECT_EQ(r.kind, LineLineResult::Crossing);
    EXPECT_TRUE(near(r.point, {1, 1}));
    EXPECT_DOUBLE_EQ(r.s, 0.5);

    // The lines y = x and x + y = 3 meet at (1.5, 1.5), which is half a length past the end of the
    // first segment, so s is 1.5.
    r = intersectLines({0, 0}, {1, 1}, {3, 0}, {2, 1});
    EXPECT_EQ(r.kind, LineLineResult::CrossingOutside);
    EXPECT_TRUE(near(r.point, {1.5, 1.5}));
    EXPECT_GT(r.s, 1.0);

    r = intersectLines({0, 0}, {4, 0}, {0, 1}, {4, 1});
    EXPECT_EQ(r.kind, LineLineResult::NoCrossing);

    // Collinear overlap: range along the second segment, clamped.
    r = intersectLines({0, 0}, {4, 0}, {2, 0}, {6, 0});
    // For this kind s and t both run along the second segment, from x = 2 to x = 6. The overlap
    // ends at x = 4, so t = (4 - 2) / 4 = 0.5.
    EXPECT_EQ(r.kind, LineLineResult::Collinear);
    EXPECT_DOUBLE_EQ(r.s, 0.0);
    EXPECT_DOUBLE_EQ(r.t, 0.5);
    // End-to-end contact.
    r = intersectLines({0, 0}, {2, 0}, {2, 0}, {5, 0});
    EXPECT_EQ(r.kind, LineLineResult::Crossing);
    EXPECT_TRUE(near(r.point, {2, 0}));
    // Vertical collinear segments use the y coordinates.
    r = intersectLines({1, 0}, {1, 4}, {1, 3}, {1, 8});
    EXPECT_EQ(r.kind, LineLineResult::Collinear);
    // The overlap ends at y = 4, and (4 - 3) / (8 - 3) = 0.2.
    EXPECT_NEAR(r.t, 0.2, 1e-12);
    // Points.
    EXPECT_EQ(intersectLines({1, 1}, {1, 1}, {1, 1}, {1, 1}).kind, LineLineResult::Crossing);
    EXPECT_EQ(intersectLines({1, 1}, {1, 1}, {0, 0}, {2, 2}).kind, LineLineResult::Crossing);
    // The point (3, 3) is on the same infinite line but past the end at (2, 2).
    EXPECT_EQ(intersectLines({0, 0}, {2, 2}, {3, 3}, {3, 3}).kind, LineLineResult::NoCrossing);

    // Nearly parallel: never a far-away crossing point.
    r = intersectLines({0, 0}, {1, 0}, {0, 1e-9}, {1, 2e-9});
    // The exact lines would meet at (-1, 0). Either of the other two kinds is accepted, as long as
    // no crossing is reported.
    EXPECT_NE(r.kind, LineLineResult::Crossing);
    EXPECT_NE(r.kind, LineLineResult::CrossingOutside);
}

TEST(SegmentIntersections, LineCircleAndCircleCircle)
{
    LineCircleResult lc = intersectLineCircle({-2, 0}, {2, 0}, 1, {0, 0});
    ASSERT_EQ(lc.count, 2);
    // The circle is hit at x = -1 and x = 1, a quarter and three quarters of the way from -2 to 2.
    // Min and max leave the order of the roots open.
    EXPECT_NEAR(std::min(lc.t0, lc.t1), 0.25, 1e-12);
    EXPECT_NEAR(std::max(lc.t0, lc.t1), 0.75, 1e-12);
    lc = intersectLineCircle({-2, 1}, {2, 1}, 1, {0, 0}); // tangent
    ASSERT_EQ(lc.count, 1);
    EXPECT_NEAR(lc.t0, 0.5, 1e-12);
    EXPECT_EQ(intersectLineCircle({-2, 2}, {2, 2}, 1, {0, 0}).count, 0);
    EXPECT_EQ(intersectLineCircle({1, 0}, {1, 0}, 1, {0, 0}).count, 1); // point on the circle
    EXPECT_EQ(intersectLineCircle({2, 0}, {2, 0}, 1, {0, 0}).count, 0);

    CircleCircleResult cc = intersectCircles(1, {0, 0}, 1, {1, 0});
    ASSERT_EQ(cc.count, 2);
    EXPECT_NEAR(cc.point1.x, 0.5, 1e-12);
    // Both points have x = 0.5, so y is plus or minus sqrt(1 - 0.25). Which one comes first is
    // left open.
    EXPECT_NEAR(std::fabs(cc.point1.y), std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(cc.point1.y, -cc.point2.y, 1e-12);
    cc = intersectCircles(1, {0, 0}, 1, {2, 0}); // touching
    ASSERT_EQ(cc.count, 1);
    EXPECT_TRUE(near(cc.point1, {1, 0}));
    // A count of 3 marks coincident circles and is not a number of points; only point1 and point2
    // exist for real crossings.
    EXPECT_EQ(intersectCircles(1, {0, 0}, 1, {0, 0}).count, 3);
    EXPECT_EQ(intersectCircles(1, {0, 0}, 2, {0, 0}).count, 0);
    EXPECT_EQ(intersectCircles(1, {0, 0}, 1, {3, 0}).count, 0);
    EXPECT_EQ(intersectCircles(5, {0, 0}, 1, {1, 0}).count, 0); // one inside the other
}

TEST(SegmentIntersections, SegmentTable)
{
    // A bulge is the tangent of a quarter of the sweep: 90 degrees gives tan(22.5 degrees), about
    // 0.414, and 180 degrees gives 1. A positive sign means counter-clockwise.
    const double q = std::tan(pi / 8);  // quarter arc
    const double h = 1.0;               // half arc
    struct Case
    {
        const char *name;
        // The segments run from a to b and from c to d, and each takes its bulge from its start
        // vertex, a or c.
        BulgeVertex a, b, c, d;
        SegmentIntersection::Kind kind;
        // Neither point is read for None, and p2 is read only for the kinds with two points.
        PointD p1, p2;
    };
    // Several rows hit the full circle but not the arc. At y = -0.5 the line cuts the lower half
    // of the circle, which the upper arc does not cover. In "arcs cross" the circles meet at y =
    // plus and minus sqrt(0.75), and only the upper point lies on both arcs. In "partial overlap"
    // the arcs sweep 0 to 90 and 45 to 135 degrees, so they share 45 to 90.
    const Case cases[] = {
        {"lines cross", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, SegmentIntersection::Single, {1, 1}, {}},
        {"lines apart", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, SegmentIntersection::None, {}, {}},
        {"collinear overlap", {0, 0, 0}, {4, 0, 0}, {6, 0, 0}, {2, 0, 0}, SegmentIntersection::LineOverlap,
         {4, 0}, {2, 0}},
        {"collinear touch", {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}, SegmentIntersection::Single, {2, 0}, {}},
        // Upper half circle of radius 1 about (0,0), counter-clockwise from (1,0).
        {"line through arc twice", {-2, 0.5, 0}, {2, 0.5, 0}, {1, 0, h}, {-1, 0, 0}, SegmentIntersection::Double,
         {-std::sqrt(0.75), 0.5}, {std::sqrt(0.75), 0.5}},
        {"line tangent to arc", {-2, 1, 0}, {2, 1, 0}, {1, 0, h}, {-1, 0, 0}, SegmentIntersection::Single,
         {0, 1}, {}},
        {"line ends on arc", {0, 3, 0}, {0, 1, 0}, {1, 0, h}, {-1, 0, 0}, SegmentIntersection::Single, {0, 1}, {}},
        {"arc before line", {1, 0, h}, {-1, 0, 0}, {0, 3, 0}, {0, 0.5, 0}, SegmentIntersection::Single, {0, 1}, {}},
        {"line misses sweep", {-2, -0.5, 0}, {2, -0.5, 0}, {1, 0, h}, {-1, 0, 0}, SegmentIntersection::None, {}, {}},
        {"arcs cross", {1, 0, h}, {-1, 0, 0}, {2, 0, h}, {0, 0, 0}, SegmentIntersection::Single,
         {0.5, std::sqrt(0.75)}, {}},
        // Same circle: quarter arcs meeting end to start.
        {"same circle touch", {1, 0, q}, {0, 1, 0}, {0, 1, q}, {-1, 0, 0}, SegmentIntersection::Single, {0, 1}, {}},
        {"same circle touch back", {0, 1, q}, {-1, 0, 0}, {1, 0, q}, {0, 1, 0}, SegmentIntersection::Single,
         {0, 1}, {}},
        {"same circle apart", {1, 0, q}, {0, 1, 0}, {-1, 0, q}, {0, -1, 0}, SegmentIntersection::None, {}, {}},
        // Same direction overlap: upper half against the quarter from 45 to 135 degrees.
        {"same direction overlap", {1, 0, h}, {-1, 0, 0}, {std::sqrt(0.5), std::sqrt(0.5), q},
         {-std::sqrt(0.5), std::sqrt(0.5), 0}, SegmentIntersection::ArcOverlap,
         {std::sqrt(0.5), std::sqrt(0.5)}, {-std::sqrt(0.5), std::sqrt(0.5)}},
        // Opposite directions: the quarter from 135 down to 45 degrees, clockwise.
        {"opposite direction overlap", {1, 0, h}, {-1, 0, 0}, {-std::sqrt(0.5), std::sqrt(0.5), -q},
         {std::sqrt(0.5), std::sqrt(0.5), 0}, SegmentIntersection::ArcOverlap,
         {std::sqrt(0.5), std::sqrt(0.5)}, {-std::sqrt(0.5), std::sqrt(0.5)}},
        // Partial overlap: arc 2 from 90 to 180 degrees reaches past arc 1's end (90 to 180 within 0..180).
        {"partial overlap", {1, 0, q}, {0, 1, 0}, {std::sqrt(0.5), std::sqrt(0.5), q},
         {-std::sqrt(0.5), std::sqrt(0.5), 0}, SegmentIntersection::ArcOverlap,
         {std::sqrt(0.5), std::sqrt(0.5)}, {0, 1}},
        // Arc 1 inside arc 2.
        {"contained overlap", {std::sqrt(0.5), std::sqrt(0.5), std::tan(pi / 16)}, {0, 1, 0}, {1, 0, h}, {-1, 0, 0},
         SegmentIntersection::ArcOverlap, {std::sqrt(0.5), std::sqrt(0.5)}, {0, 1}},
        // A zero-chord arc behaves as a point.
        {"zero chord arc on line", {1, 0, 0.7}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, SegmentIntersection::Single,
         {1, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentIntersection r = intersectSegments(c.a, c.b, c.c, c.d);
        // A wrong kind ends the whole test here, because the points below have a meaning only for
        // the expected kind.
        ASSERT_EQ(r.kind, c.kind);
        if (r.kind == SegmentIntersection::None)
            continue;
        if (r.kind == SegmentIntersection::Single) {
            EXPECT_TRUE(near(r.point1, c.p1, 1e-7)) << r.point1.x << "," << r.point1.y;
            continue;
        }
        // Two points: compare as a set.
        const bool same = near(r.point1, c.p1, 1e-7) && near(r.point2, c.p2, 1e-7);
        // The collinear row expects (4, 0) and (2, 0), so a result listing (2, 0) first passes
        // through this branch.
        const bool swapped = near(r.point1, c.p2, 1e-7) && near(r.point2, c.p1, 1e-7);
        EXPECT_TRUE(same || swapped) << r.point1.x << "," << r.point1.y << " " << r.point2.x << "," << r.point2.y;
    }
}
