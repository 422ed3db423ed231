/*
 * Checks the geometry of polylines whose vertices carry a bulge: the tangent of a quarter of the
 * sweep to the next vertex, positive counter-clockwise and 0 for a line. The first tests use small
 * figures with results known by hand, for area, angles, arc centres, merging, reversing, splitting
 * and closest points. Segments with coincident ends get a test of their own, since a chord of
 * length 0 defines no arc. The last test compares the same functions on random segments and
 * outlines with dense samples, using the helpers of OffsetTest.
 */
#include "geometry/BulgePolyline.h"
#include "OffsetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace OffsetTest;

TEST(BulgePolyline, AreaOfDegenerateAndCircularPolylines)
{
    EXPECT_EQ(polylineArea(poly(true, {{1, 1, 0}})), 0.0);
    EXPECT_EQ(polylineArea(poly(false, {{0, 0, 0}, {3, 0, 0}})), 0.0);
    // An open polyline has area 0 even where closing it would give a triangle of area 8.
    EXPECT_EQ(polylineArea(poly(false, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}})), 0.0);
    // Two half circles: the full circle over the distance between the vertices.
    EXPECT_NEAR(polylineArea(poly(true, {{0, 0, 1}, {4, 0, 1}})), pi * 4.0, 1e-12);
    // A bulge of 1 is a half circle, as tan(180/4 degrees) = 1. The radius is 2, hence the area
    // 4*pi, negative when travelled clockwise.
    EXPECT_NEAR(polylineArea(poly(true, {{0, 0, -1}, {4, 0, -1}})), -pi * 4.0, 1e-12);
    // Counter-clockwise square is positive, reversing flips the sign.
    BulgePolyline sq = poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_DOUBLE_EQ(polylineArea(sq), 100.0);
    reversePolyline(sq);
    EXPECT_DOUBLE_EQ(polylineArea(sq), -100.0);
}

TEST(BulgePolyline, AnglesAndBulgeFromArc)
{
    EXPECT_DOUBLE_EQ(normalizeRadians(-pi / 2), 1.5 * pi);
    // A full turn stays 2*pi and is not folded to 0.
    EXPECT_DOUBLE_EQ(normalizeRadians(2 * pi), 2 * pi);
    // The difference takes the short way round: 2*pi - 0.2 becomes -0.2.
    EXPECT_NEAR(deltaAngle(0.1, 2 * pi - 0.1), -0.2, 1e-12);
    EXPECT_DOUBLE_EQ(deltaAngle(0, pi), pi);
    // A half turn comes out as +pi in both directions, so callers get one fixed sign for this tie.
    EXPECT_DOUBLE_EQ(deltaAngle(0, -pi), pi);
    // The arguments are start, signed sweep and tested angle: from pi/2 by -pi/2 covers 0 to pi/2,
    // which holds pi/4 but not pi.
    EXPECT_TRUE(angleWithinSweep(pi / 2, -pi / 2, pi / 4, 1e-8));
    EXPECT_FALSE(angleWithinSweep(pi / 2, -pi / 2, pi, 1e-8));
    // The sweep runs from 1.5*pi to 2.5*pi, so 0.25 is inside only once a full turn is added to
    // it.
    EXPECT_TRUE(angleWithinSweep(1.5 * pi, pi, 0.25, 1e-8)); // across the seam

    const PointD c{1, 1};
    // Both ways round are equally long for a half circle, so only the magnitude is checked.
    EXPECT_DOUBLE_EQ(std::fabs(bulgeFromArc(c, {2, 1}, {0, 1}, true)), 1.0);
    EXPECT_DOUBLE_EQ(std::fabs(bulgeFromArc(c, {2, 1}, {0, 1}, false)), 1.0);
    // Start at -10 degrees, end at +10: the shorter arc, whatever the flag.
    const double d10 = 10 * pi / 180;
    const PointD s{1 + std::cos(-d10), 1 + std::sin(-d10)};
    const PointD e{1 + std::cos(d10), 1 + std::sin(d10)};
    // The sweep is 20 degrees, so the bulge is tan(5 degrees), about 0.0875. The last case swaps
    // the ends and stays positive: the flag sets the sign, not the order of the points.
    EXPECT_NEAR(bulgeFromArc(c, s, e, true), std::tan(2 * d10 / 4), 1e-12);
    EXPECT_NEAR(bulgeFromArc(c, s, e, false), -std::tan(2 * d10 / 4), 1e-12);
    EXPECT_NEAR(bulgeFromArc(c, e, s, true), std::tan(2 * d10 / 4), 1e-12);
}

TEST(BulgePolyline, SegmentArcAndSweep)
{
    // Quarter arc counter-clockwise from (1,0) to (0,1) about the origin.
    const BulgeVertex a{1, 0, std::tan(pi / 8)};
    const BulgeVertex b{0, 1, 0};
    const SegmentArc arc = segmentArc(a, b);
    EXPECT_NEAR(arc.radius, 1.0, 1e-12);
    EXPECT_NEAR(arc.centre.x, 0.0, 1e-12);
    EXPECT_NEAR(arc.centre.y, 0.0, 1e-12);
    // Clockwise the centre moves to (1,1).
    const SegmentArc cw = segmentArc({1, 0, -std::tan(pi / 8)}, b);
    EXPECT_NEAR(cw.centre.x, 1.0, 1e-12);
    EXPECT_NEAR(cw.centre.y, 1.0, 1e-12);

    // The points lie at 45 and 135 degrees seen from the centre, and the arc covers 0 to 90.
    EXPECT_TRUE(pointInArcSweep(arc.centre, a.pos(), b.pos(), a.bulge, {0.7, 0.7}));
    EXPECT_FALSE(pointInArcSweep(arc.centre, a.pos(), b.pos(), a.bulge, {-0.7, 0.7}));
    EXPECT_TRUE(isLeftOrOn({0, 0}, {1, 0}, {5, 1}, 1e-8));
    // The point lies on the line but past the end of the segment: the test is against the infinite
    // line.
    EXPECT_TRUE(isLeftOrOn({0, 0}, {1, 0}, {5, 0}, 1e-8));
    EXPECT_FALSE(isLeftOrOn({0, 0}, {1, 0}, {5, -1}, 1e-8));
    EXPECT_TRUE(isRightOrOn({0, 0}, {1, 0}, {5, -1}, 1e-8));
    EXPECT_FALSE(isRightOrOn({0, 0}, {1, 0}, {5, 1}, 1e-8));

    const PointD mid = segmentMidpoint(a, b);
    EXPECT_NEAR(mid.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(mid.y, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(segmentLength(a, b), pi / 2, 1e-12);
}

TEST(BulgePolyline, AppendOrMergeVertex)
{
    BulgePolyline p;
    appendOrMergeVertex(p, {0, 0, 0.3}, 1e-5);
    appendOrMergeVertex(p, {0.5e-5, -0.5e-5, 0.7}, 1e-5);
    ASSERT_EQ(p.size(), 1u);
    // A merge keeps the old position and takes over the new bulge, because the bulge describes the
    // segment that leaves the vertex.
    EXPECT_EQ(p.vertices[0].x, 0.0);
    EXPECT_EQ(p.vertices[0].bulge, 0.7);
    // The test is per coordinate: 1e-5 away in x is another vertex.
    appendOrMergeVertex(p, {1e-5, 0, 0}, 1e-5);
    // Merging needs a difference strictly below the tolerance. The kept position is still (0, 0),
    // so the new vertex is off by exactly 1e-5 and is appended.
    EXPECT_EQ(p.size(), 2u);
}

TEST(BulgePolyline, ReverseTwiceIsBitIdentical)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        // Sizes run from 2 to 21 vertices, with closed and open polylines in turn.
        const BulgePolyline original = randomPolyline(rng, 2 + round, round % 2 == 0, 50.0);
        BulgePolyline p = original;
        reversePolyline(p);
        EXPECT_NEAR(polylineArea(p), -polylineArea(original), 1e-9);
        EXPECT_NEAR(pathLength(p), pathLength(original), 1e-9);
        reversePolyline(p);
        ASSERT_EQ(p.size(), original.size());
        // Comparing bytes instead of values also tells -0.0 from 0.0, so negating a bulge twice
        // has to restore its sign bit.
        EXPECT_EQ(0, std::memcmp(p.vertices.data(), original.vertices.data(),
                                 sizeof(BulgeVertex) * p.size()));
    }
    // The path is the same, travelled backwards: an open arc-line-arc.
    BulgePolyline p = poly(false, {{0, 0, 0.5}, {4, 0, 0}, {4, 4, -0.25}, {0, 4, 0.9}});
    reversePolyline(p);
    // Each bulge moves to the vertex where its segment now starts and changes sign. The segment
    // from (4,4) to (0,4) had -0.25 and now leaves the first vertex with 0.25.
    EXPECT_EQ(p.vertices[0].bulge, 0.25);
    EXPECT_EQ(p.vertices[1].bulge, 0.0);
    EXPECT_EQ(p.vertices[2].bulge, -0.5);
    EXPECT_EQ(p.vertices[3].bulge, -0.9); // the carried-along last bulge
}

TEST(BulgePolyline, SplitSegmentAtPoint)
{
    // A quarter arc split at its midpoint gives two eighth arcs.
    const BulgeVertex a{1, 0, std::tan(pi / 8)};
    const BulgeVertex b{0, 1, 0};
    const SegmentSplit s = splitSegmentAtPoint(a, b, segmentMidpoint(a, b));
    // Splitting halves the sweep, not the bulge: 90 degrees become 45, so each part gets tan(11.25
    // degrees), about 0.199, rather than half of 0.414.
    EXPECT_NEAR(s.updatedStart.bulge, std::tan(pi / 16), 1e-12);
    EXPECT_NEAR(s.splitVertex.bulge, std::tan(pi / 16), 1e-12);
    EXPECT_EQ(s.updatedStart.x, 1.0);
    EXPECT_NEAR(s.splitVertex.x, std::sqrt(0.5), 1e-12);

    // Clockwise arcs keep their sign.
    const BulgeVertex ac{0, 1, -std::tan(pi / 8)};
    const SegmentSplit c = splitSegmentAtPoint(ac, {1, 0, 0}, segmentMidpoint(ac, {1, 0, 0}));
    EXPECT_NEAR(c.updatedStart.bulge, -std::tan(pi / 16), 1e-12);
    EXPECT_NEAR(c.splitVertex.bulge, -std::tan(pi / 16), 1e-12);

    // Split points at the ends give zero-length pieces with bulge 0.
    const SegmentSplit atStart = splitSegmentAtPoint(a, b, {1, 0});
    EXPECT_EQ(atStart.updatedStart.bulge, 0.0);
    // The piece that keeps the whole arc must keep its bulge exactly, without a detour through
    // angles that would round it.
    EXPECT_EQ(atStart.splitVertex.bulge, a.bulge);
    const SegmentSplit atEnd = splitSegmentAtPoint(a, b, {0, 1});
    EXPECT_EQ(atEnd.updatedStart.bulge, a.bulge);
    EXPECT_EQ(atEnd.splitVertex.bulge, 0.0);
    // Lines keep their start and get a straight remainder.
    const SegmentSplit line = splitSegmentAtPoint({0, 0, 0}, {4, 0, 0}, {1, 0});
    EXPECT_EQ(line.updatedStart.x, 0.0);
    EXPECT_EQ(line.splitVertex.x, 1.0);
    EXPECT_EQ(line.splitVertex.bulge, 0.0);
}

TEST(BulgePolyline, ClosestPointRules)
{
    const BulgeVertex a{1, 0, std::tan(pi / 8)};
    const BulgeVertex b{0, 1, 0};
    // At the centre: the start point.
    PointD q = closestPointOnSegment(a, b, {0, 0});
    EXPECT_EQ(q.x, 1.0);
    EXPECT_EQ(q.y, 0.0);
    q = closestPointOnSegment(a, b, {2, 2});
    EXPECT_NEAR(q.x, std::sqrt(0.5), 1e-12);
    // Outside the sweep: the nearer end, a tie goes to the end point.
    q = closestPointOnSegment(a, b, {-1, -1});
    EXPECT_EQ(q.x, 0.0);
    EXPECT_EQ(q.y, 1.0);
    // The start is about 2.06 away and the end about 3.35.
    q = closestPointOnSegment(a, b, {3, -0.5});
    EXPECT_EQ(q.x, 1.0);
    // Zero-length line: its start point.
    q = closestPointOnSegment({2, 2, 0}, {2, 2, 0}, {5, 7});
    EXPECT_EQ(q.x, 2.0);
    EXPECT_EQ(q.y, 2.0);
    // The foot of the perpendicular falls at x = -3, before the line, and is clamped to the start.
    q = closestPointOnSegment({0, 0, 0}, {4, 0, 0}, {-3, 1});
    EXPECT_EQ(q.x, 0.0);
    q = closestPointOnSegment({0, 0, 0}, {4, 0, 0}, {2, 1});
    EXPECT_EQ(q.x, 2.0);
}

TEST(BulgePolyline, ZeroChordArcIsAFiniteZeroLengthLine)
{
    const BulgeVertex a{3, 4, 0.8};
    const BulgeVertex b{3, 4, 0};
    const SegmentArc arc = segmentArc(a, b);
    EXPECT_TRUE(std::isfinite(arc.radius));
    EXPECT_TRUE(std::isfinite(arc.centre.x));
    // The bulge of 0.8 does not make this an arc: with coincident ends the segment counts as a
    // line, which spares the functions below a division by the chord length.
    EXPECT_FALSE(isArcSegment(a, b));
    EXPECT_EQ(segmentLength(a, b), 0.0);
    const PointD q = closestPointOnSegment(a, b, {10, 10});
    EXPECT_EQ(q.x, 3.0);
    EXPECT_EQ(q.y, 4.0);
    const PointD m = segmentMidpoint(a, b);
    EXPECT_EQ(m.x, 3.0);
    const BoxD box = segmentBoundingBox(a, b);
    EXPECT_EQ(box.minX, 3.0);
    EXPECT_EQ(box.maxY, 4.0);
    const SegmentSplit s = splitSegmentAtPoint(a, b, {3, 4});
    EXPECT_TRUE(std::isfinite(s.updatedStart.bulge) && std::isfinite(s.splitVertex.bulge));
    // One such segment inside a polyline must not turn the sums over all segments into NaN.
    const BulgePolyline p = poly(true, {{0, 0, 0}, {3, 0, 0.5}, {3, 0, 0}, {3, 3, 0}});
    EXPECT_TRUE(std::isfinite(polylineArea(p)));
    EXPECT_TRUE(std::isfinite(pathLength(p)));
}

// Random segments with |bulge| <= 1 against dense sampling.
TEST(BulgePolyline, PrimitivesAgreeWithSampling)
{
    // The fixed seed repeats the same cases in each run, so a failing round can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coord(-20.0, 20.0);
    std::uniform_real_distribution<double> bulge(-1.0, 1.0);
    for (int round = 0; round < 400; ++round) {
        // Every fifth segment is a line, so both branches get covered.
        const BulgeVertex a{coord(rng), coord(rng), round % 5 == 0 ? 0.0 : bulge(rng)};
        const BulgeVertex b{coord(rng), coord(rng), 0};
        const std::vector<PointD> samples = sampleSegment(a, b, 2000);

        const BoxD box = segmentBoundingBox(a, b);
        // This shows that the box contains the segment, not that it is tight.
        for (const PointD &s : samples) {
            ASSERT_GE(s.x, box.minX - 1e-9);
            ASSERT_LE(s.x, box.maxX + 1e-9);
            ASSERT_GE(s.y, box.minY - 1e-9);
            ASSERT_LE(s.y, box.maxY + 1e-9);
        }

        double sampled = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            sampled += dist(samples[i - 1], samples[i]);
        // Chords between samples fall slightly short of the arc, so the allowance grows with the
        // length.
        EXPECT_NEAR(segmentLength(a, b), sampled, 1e-5 * (1 + sampled));

        for (int k = 0; k < 5; ++k) {
            const PointD p{coord(rng), coord(rng)};
            const PointD q = closestPointOnSegment(a, b, p);
            // q lies on the segment and is at least as close as every sample.
            ASSERT_LT(sampledDistance(samples, q), 1e-9 + sampled / 2000);
            ASSERT_LE(dist(p, q), sampledDistance(samples, p) + 1e-9);
        }
    }
    // Area of random closed polylines against the sampled outline.
    for (int round = 0; round < 100; ++round) {
        const BulgePolyline p = randomPolyline(rng, 3 + round % 6, true, 30.0, 0.6);
        const std::vector<PointD> pts = samplePolyline(p, 2000);
        // The last sample closes the loop by repeating the first, so it is dropped for the area;
        // the length below needs it for the closing stretch.
        EXPECT_NEAR(polylineArea(p), shoelace({pts.begin(), pts.end() - 1}), 1e-3);
        double sampled = 0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            sampled += dist(pts[i - 1], pts[i]);
        EXPECT_NEAR(pathLength(p), sampled, 1e-4 * sampled);
    }
}
