#include "geometry/RawOffset.h"
#include "OffsetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OffsetTest;

namespace {

const BulgePolyline square = poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});

} // namespace

TEST(RawOffset, OpenLineMovesLeft)
{
    const BulgePolyline r = rawOffsetPolyline(poly(false, {{0, 0, 0}, {4, 0, 0}}), 1.5);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r.closed);
    EXPECT_DOUBLE_EQ(r.vertices[0].y, 1.5);
    EXPECT_DOUBLE_EQ(r.vertices[1].x, 4.0);
    EXPECT_DOUBLE_EQ(r.vertices[1].y, 1.5);
    const BulgePolyline right = rawOffsetPolyline(poly(false, {{0, 0, 0}, {0, 4, 0}}), -2);
    EXPECT_DOUBLE_EQ(right.vertices[0].x, 2.0);
}

TEST(RawOffset, SquareCornersJoinedOrTrimmed)
{
    // Growing: four edges joined by quarter arcs about the corners.
    for (double d : {-1.0, 1.0}) {
        BulgePolyline sq = square;
        if (d > 0)
            reversePolyline(sq); // clockwise grows under a positive distance
        const BulgePolyline r = rawOffsetPolyline(sq, d);
        ASSERT_EQ(r.size(), 8u) << d;
        EXPECT_TRUE(r.closed);
        int arcs = 0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const BulgeVertex &a = r.vertices[i];
            const BulgeVertex &b = r.vertices[(i + 1) % r.size()];
            if (std::fabs(a.bulge) < 1e-5) {
                EXPECT_NEAR(segmentLength(a, b), 10.0, 1e-9);
            } else {
                ++arcs;
                EXPECT_NEAR(std::fabs(a.bulge), std::tan(pi / 8), 1e-9);
                EXPECT_NEAR(segmentArc(a, b).radius, 1.0, 1e-9);
            }
        }
        EXPECT_EQ(arcs, 4);
        EXPECT_NEAR(std::fabs(polylineArea(r)), 100 + 40 + pi, 1e-9);
    }
    // Shrinking: four trimmed sharp corners.
    const BulgePolyline in = rawOffsetPolyline(square, 1);
    ASSERT_EQ(in.size(), 4u);
    EXPECT_NEAR(polylineArea(in), 64.0, 1e-9);
    for (const BulgeVertex &v : in.vertices) {
        EXPECT_TRUE(std::fabs(v.x - 1) < 1e-9 || std::fabs(v.x - 9) < 1e-9);
        EXPECT_EQ(v.bulge, 0.0);
    }
}

TEST(RawOffset, ArcsMoveRadiallyAndCollapse)
{
    // Quarter arc of radius 2 about the origin, counter-clockwise: left is inwards.
    const BulgeVertex a{2, 0, std::tan(pi / 8)};
    const BulgeVertex b{0, 2, 0};
    std::vector<RawOffsetSegment> s = rawOffsetSegments(poly(false, {a, b}), 0.5);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FALSE(s[0].arcCollapsed);
    EXPECT_NEAR(s[0].start.x, 1.5, 1e-12);
    EXPECT_NEAR(s[0].end.y, 1.5, 1e-12);
    EXPECT_EQ(s[0].start.bulge, a.bulge);
    s = rawOffsetSegments(poly(false, {a, b}), 2.5);
    EXPECT_TRUE(s[0].arcCollapsed);
    EXPECT_EQ(s[0].start.bulge, 0.0);
    // A single collapsing arc gives nothing.
    EXPECT_TRUE(rawOffsetPolyline(poly(false, {a, b}), 3.0).vertices.empty());
    // A circle of radius 1 shrunk by exactly 1: nothing.
    const BulgePolyline circle = poly(true, {{1, 0, 1}, {-1, 0, 1}});
    EXPECT_TRUE(rawOffsetPolyline(circle, 1.0).vertices.empty());
    // Grown by 1: radius 2.
    const BulgePolyline grown = rawOffsetPolyline(circle, -1.0);
    EXPECT_NEAR(polylineArea(grown), pi * 4, 1e-9);
}

TEST(RawOffset, FirstCornerReplacedByFirstJoin)
{
    // A strip one unit wide shrunk by 1: the join of the first two segments
    // lands on the first vertex, which the closing join then leaves alone.
    const BulgePolyline p = poly(true, {{0, 0, 0}, {1, 0, 0}, {1, 10, 0}, {0, 10, 0}});
    const BulgePolyline r = rawOffsetPolyline(p, 1);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r.vertices[0].x, 0, 1e-12);
    EXPECT_NEAR(r.vertices[0].y, 1, 1e-12);
    EXPECT_NEAR(r.vertices[1].y, 9, 1e-12);
    EXPECT_NEAR(r.vertices[2].x, 1, 1e-12);
}

TEST(RawOffset, NormalizationSplitsBigArcsAndDropsRepeats)
{
    // Bulge 2.5: more than a half circle, split into two halves of equal sweep.
    const BulgePolyline p = poly(true, {{0, 0, 2.5}, {4, 0, 0}, {4, 0, 0}, {2, -3, 0.0}});
    const BulgePolyline n = normalizedPolyline(p);
    EXPECT_TRUE(isNormalizedPolyline(n));
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NEAR(n.vertices[0].bulge, std::tan(std::atan(2.5) / 2), 1e-12);
    EXPECT_NEAR(polylineArea(n), polylineArea(p), 1e-9);
    for (const BulgeVertex &v : n.vertices)
        EXPECT_LE(std::fabs(v.bulge), 1.0);
    // Zero-chord arcs go; the closing zero-length segment too.
    const BulgePolyline z = normalizedPolyline(poly(true, {{0, 0, 0.4}, {0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 0, 0.3}}));
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z.vertices[0].bulge, 0.0);
    // Non-finite vertices are dropped and a non-finite bulge is a line.
    const BulgePolyline f = normalizedPolyline(
        poly(false, {{0, 0, NAN}, {NAN, 1, 0}, {5, INFINITY, 0}, {5, 0, 0}}));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f.vertices[0].bulge, 0.0);
}
