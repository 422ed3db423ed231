/*
 * Exercises the preparation of contours: circles flattened to polygons, rings closed and turned
 * clockwise, sorted by nesting depth, filtered into bulge polylines, and ordered by size or by
 * distance from a far lower-left point. The square fixture is a closed clockwise ring unless told
 * otherwise, the form closeClockwise leaves behind. Orientation is judged by a signed area in
 * which clockwise is positive. Each test builds its own input, so the tests share no state.
 */
#include "geometry/ContourPreparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The points are listed counter-clockwise with the first one repeated at the end. Reversing the
// closed list keeps (x0, y0) at both ends, so both orientations start at the same corner.
ContourRing square(double x0, double y0, double size, bool clockwise = true)
{
    ContourRing r{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
    if (clockwise)
        std::reverse(r.begin(), r.end());
    return r;
}

// Signed area with clockwise positive. The counter-clockwise unit square gets (0 - 1) * (1 + 1) =
// -2 from its right side and 0 from the others, hence -1. The ring must repeat its first point,
// because no closing edge is added here.
double shoelace(const ContourRing &r)
{
    double s = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        s += (r[i - 1].y() - r[i].y()) * (r[i].x() + r[i - 1].x());
    return s / 2;
}

// Compares point by point in sequence, so a ring that starts at another corner is not found.
bool containsRing(const QList<ContourRing> &list, const ContourRing &r)
{
    return std::find(list.begin(), list.end(), r) != list.end();
}

} // namespace

TEST(CircleToPolygon, SegmentCounts)
{
    // (pi/4)/acos(1 - 0.001/10) is about 55.5, cut to 55; four times that plus the repeated first
    // point gives 221.
    const QPolygonF p = circleToPolygon(5, -3, 10, 0.001);
    ASSERT_EQ(p.size(), 221);
    EXPECT_EQ(p.first(), p.last());
    EXPECT_NEAR(p[0].x(), 15, 1e-12); // east of the centre
    EXPECT_NEAR(p[0].y(), -3, 1e-12);
    EXPECT_GT(p[1].y(), -3); // counter-clockwise
    for (const QPointF &q : p)
        EXPECT_NEAR(std::hypot(q.x() - 5, q.y() + 3), 10, 1e-9);

    struct Case
    {
        double radius, tolerance;
        int points;
    };
    // Nine points are the minimum of 8 segments plus the closing point. By the formula, tolerance
    // 25 leads to acos(-1.5) and tolerance -1 to acos(1.1); both are NaN and have to end at this
    // minimum.
    const Case cases[] = {
        {10, 25, 9},     // tolerance above twice the radius
        {10, 0, 9},      // zero tolerance
        {0.0004, 0.001, 9}, // radius rounds to 0
        {10, -1, 9},
        {10, 1e-18, 9},  // acos(1) = 0
        {1, 1, 9},       // q = 0
    };
    for (const Case &c : cases) {
        EXPECT_EQ(circleToPolygon(0, 0, c.radius, c.tolerance).size(), c.points) << c.radius << " " << c.tolerance;
    }
    // (pi/4)/acos(0.8) = 1.21 -> below 2 -> 8 segments; acos(0.95) -> 2.48 -> 8 segments.
    EXPECT_EQ(circleToPolygon(0, 0, 1, 0.2).size(), 9);
    EXPECT_EQ(circleToPolygon(0, 0, 1, 0.01).size(), 4 * 5 + 1); // 5.55 -> 5

    // Radius rounding to 0.001.
    EXPECT_NEAR(circleToPolygon(0, 0, 2.0004, 0.1)[0].x(), 2.0, 1e-12);
    EXPECT_NEAR(circleToPolygon(0, 0, 2.0006, 0.1)[0].x(), 2.001, 1e-12);
    // Radii beyond the 32-bit range of the rounding and the segment count.
    const QPolygonF huge = circleToPolygon(0, 0, 1e9, 0.001);
    // The formula alone would ask for about 2.2 million segments here, so the count is only
    // bounded from above.
    EXPECT_LE(huge.size(), maxCircleSegments + 1);
    EXPECT_NEAR(huge[0].x(), 1e9, 1e-3);
    // 1 - 1e-303 rounds to 1 in a double, which makes the angle 0 again.
    EXPECT_EQ(circleToPolygon(0, 0, 1e300, 1e-3).size(), 9);
    EXPECT_EQ(circleToPolygon(0, 0, std::nan(""), 1e-3).size(), 9);
}

TEST(ContourRings, CloseAndOrient)
{
    ContourRing open{{0, 0}, {10, 0}, {10, 10}, {0, 10}}; // counter-clockwise, open
    closeClockwise(open);
    ASSERT_EQ(open.size(), 5u);
    EXPECT_EQ(open.front(), open.back());
    EXPECT_GE(shoelace(open), 0);
    // Pins the start point: reversing the closed ring keeps (0, 0) first, while reversing the four
    // open points would have put (0, 10) there.
    EXPECT_EQ(open[1], QPointF(0, 10));

    ContourRing cw = square(0, 0, 5, true);
    const ContourRing before = cw;
    closeClockwise(cw);
    EXPECT_EQ(cw, before);

    ContourRing tri{{0, 0}, {1, 0}}; // too short to close or turn
    closeClockwise(tri);
    EXPECT_EQ(tri.size(), 2u);
    ContourRing three{{0, 0}, {1, 0}, {0, 1}};
    closeClockwise(three);
    EXPECT_EQ(three.size(), 4u);
    EXPECT_GE(shoelace(three), 0);
}

TEST(ContourRings, NestingByDepth)
{
    // Three nested squares, given inner first.
    QList<ContourRing> rings{square(4, 4, 2), square(0, 0, 10), square(2, 2, 6)};
    // Depth counts the rings around a ring: 0 for the square of 10, 1 for 6 and 2 for 2, so the
    // largest and the smallest share the even list.
    QList<ContourRing> even, odd;
    nestRings(rings, even, odd);
    ASSERT_EQ(even.size(), 2);
    ASSERT_EQ(odd.size(), 1);
    EXPECT_TRUE(containsRing(even, square(0, 0, 10)));
    EXPECT_TRUE(containsRing(even, square(4, 4, 2)));
    EXPECT_EQ(odd[0], square(2, 2, 6));

    // Touching the container from inside still counts as inside; a ring
    // with the very same box never does; side by side is not nesting.
    even.clear();
    odd.clear();
    // Were the diamond a container of the small square, that square would have depth 2 and move to
    // even.
    const ContourRing diamond{{5, 0}, {0, 5}, {5, 10}, {10, 5}, {5, 0}}; // same box as the outer, touches it
    nestRings({square(0, 0, 10), square(0, 0, 4), diamond, square(20, 0, 10)}, even, odd);
    EXPECT_EQ(even.size(), 3);
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd[0], square(0, 0, 4));
    EXPECT_TRUE(containsRing(even, diamond));

    // A box inside another box but the ring outside the other ring.
    even.clear();
    odd.clear();
    // The L covers only the strips x <= 2 and y <= 2 of its box, so the square from (5, 5) to (8,
    // 8) lies in the notch. A test of boxes alone would put it in odd.
    const ContourRing lshape{{0, 0}, {0, 10}, {2, 10}, {2, 2}, {10, 2}, {10, 0}, {0, 0}};
    nestRings({lshape, square(5, 5, 3)}, even, odd);
    EXPECT_EQ(even.size(), 2);
    EXPECT_TRUE(odd.isEmpty());

    // Degenerate rings (a line, a point, NaN) stay outermost and do not hold others.
    even.clear();
    odd.clear();
    const double nan = std::nan("");
    nestRings({ContourRing{{0, 0}, {10, 10}}, ContourRing{{1, 1}}, ContourRing{{nan, 0}, {1, 1}, {2, 0}, {nan, 0}},
               square(2, 2, 1)},
              even, odd);
    EXPECT_EQ(even.size(), 4);
    EXPECT_TRUE(odd.isEmpty());

    even.clear();
    nestRings({}, even, odd);
    EXPECT_TRUE(even.isEmpty() && odd.isEmpty());
}

TEST(ContourRings, FilterAndSort)
{
    QList<BulgePolyline> out;
    ContourRing nearlyClosed = square(0, 0, 1);
    nearlyClosed.back() += QPointF(1e-6, 0);
    ContourRing fuzzyClosed = square(0, 0, 1);
    fuzzyClosed.back() += QPointF(1e-13, 0); // x = 1e-13 against 0: equal
    filterContours({ContourRing{{0, 0}, {1, 0}, {0, 0}}, nearlyClosed, square(0, 0, 3), fuzzyClosed}, out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].closed);
    // Five ring points become four vertices; the closed flag replaces the repeated last point.
    ASSERT_EQ(out[0].vertices.size(), 4u);
    EXPECT_EQ(out[0].vertices[0].x, 0);
    for (const BulgeVertex &v : out[0].vertices)
        EXPECT_EQ(v.bulge, 0);

    auto poly = [](double size, double x) {
        BulgePolyline p;
        p.closed = true;
        p.vertices = {{x, 0, 0}, {x + size, 0, 0}, {x + size, size, 0}};
        return p;
    };
    // The two entries of size 1 show that ties keep their input order, and the empty one goes last
    // instead of counting as size 0. vertices[1].x is x + size, which tells the entries apart.
    QList<BulgePolyline> list{poly(5, 0), BulgePolyline(), poly(1, 0), poly(3, 0), poly(1, 9)};
    sortByExtentAscending(list);
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0].vertices[1].x, 1);
    EXPECT_EQ(list[1].vertices[1].x, 10);
    EXPECT_EQ(list[2].vertices[1].x, 3);
    EXPECT_EQ(list[3].vertices[1].x, 5);
    EXPECT_TRUE(list[4].vertices.empty());
}

TEST(ContourRings, CornerOrderMatchesTheSelection)
{
    // The reference: repeated selection from a best of 1e10, strictly smaller replaces.
    auto selection = [](std::vector<QPointF> centres) {
        std::vector<int> ids(centres.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            ids[i] = int(i);
        std::vector<int> order;
        while (!ids.empty()) {
            // NaN centres and those at 1e10 or farther never beat this start value. Once only such
            // centres remain, at stays 0 and they leave in input order.
            double best = 1e10;
            std::size_t at = 0;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const QPointF c = centres[std::size_t(ids[i])];
                const double d = std::hypot(c.x() + 1000000, c.y() + 1000000);
                if (d < best) {
                    best = d;
                    at = i;
                }
            }
            order.push_back(ids[at]);
            ids.erase(ids.begin() + long(at));
        }
        return order;
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coarse(0, 5);
    for (int round = 0; round < 50; ++round) {
        std::vector<QPointF> centres;
        for (int i = 0; i < 40; ++i) {
            const int kind = coarse(rng);
            if (kind == 0)
                centres.emplace_back(std::nan(""), 0);
            else if (kind == 1)
                centres.emplace_back(2e10, 0);
            else
                centres.emplace_back(coarse(rng) * 10.0, coarse(rng) * 10.0); // many ties
        }
        ASSERT_EQ(cornerOrder(centres), selection(centres)) << round;
    }
    // Distances are taken from (-1000000, -1000000), so the lower-left point comes first.
    EXPECT_EQ(cornerOrder({QPointF(10, 10), QPointF(0, 0)}), (std::vector<int>{1, 0}));
}
