#include "geometry/PolylineCrossings.h"
#include "geometry/PolylineOffset.h"
#include "geometry/RawOffset.h"
#include "OffsetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace OffsetTest;

namespace {

const BulgePolyline square = poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});

// Every sampled point of every result lies |d| from the input.
void expectAtDistance(const BulgePolyline &input, const std::vector<BulgePolyline> &result, double d,
                      double tol = 1e-4)
{
    for (const BulgePolyline &r : result) {
        for (const PointD &q : samplePolyline(r, 16)) {
            ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
            const double dq = distanceToPolyline(input, q);
            ASSERT_GE(dq, std::fabs(d) - tol) << q.x << "," << q.y;
            ASSERT_LE(dq, std::fabs(d) + tol) << q.x << "," << q.y;
        }
    }
}

double totalArea(const std::vector<BulgePolyline> &loops)
{
    double a = 0;
    for (const BulgePolyline &p : loops)
        a += polylineArea(p);
    return a;
}

} // namespace

TEST(PolylineOffset, Square)
{
    std::vector<BulgePolyline> in = offsetPolyline(square, 1);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_TRUE(in[0].closed);
    EXPECT_EQ(in[0].size(), 4u);
    EXPECT_NEAR(polylineArea(in[0]), 64.0, 1e-9);
    expectAtDistance(square, in, 1);

    std::vector<BulgePolyline> out = offsetPolyline(square, -1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].closed);
    ASSERT_EQ(out[0].size(), 8u);
    int arcs = 0;
    for (const BulgeVertex &v : out[0].vertices)
        arcs += std::fabs(v.bulge) > 1e-5;
    EXPECT_EQ(arcs, 4);
    EXPECT_NEAR(polylineArea(out[0]), 140 + pi, 1e-9);
    expectAtDistance(square, out, 1);

    EXPECT_TRUE(offsetPolyline(square, 5).empty());
    EXPECT_TRUE(offsetPolyline(square, 7.5).empty());
    EXPECT_EQ(offsetPolyline(square, 4.9).size(), 1u);
    // Clockwise: positive grows.
    BulgePolyline cw = square;
    reversePolyline(cw);
    EXPECT_NEAR(totalArea(offsetPolyline(cw, 1)), -(140 + pi), 1e-9);
    EXPECT_TRUE(offsetPolyline(poly(true, {{0, 0, 0}}), 1).empty());
}

TEST(PolylineOffset, DumbbellSplitsIntoTwoLoops)
{
    // Two 10 x 10 squares joined by a neck 2 wide and 6 long.
    const BulgePolyline bell = poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {16, 4, 0}, {16, 0, 0}, {26, 0, 0},
                                           {26, 10, 0}, {16, 10, 0}, {16, 6, 0}, {10, 6, 0}, {10, 10, 0}, {0, 10, 0}});
    const std::vector<BulgePolyline> r = offsetPolyline(bell, 1.5);
    ASSERT_EQ(r.size(), 2u);
    // Each loop is the 7 x 7 square plus the lens that bulges into the mouth
    // of the neck between the arcs about its two corners.
    for (const BulgePolyline &p : r) {
        EXPECT_TRUE(p.closed);
        EXPECT_NEAR(polylineArea(p), polylineArea(r[0]), 1e-9);
        EXPECT_GT(polylineArea(p), 49.0);
    }
    EXPECT_NEAR(totalArea(r), clipperOffsetArea({bell}, 1.5), pathLength(bell) * 1e-3);
    expectAtDistance(bell, r, 1.5);
    // Less than half the neck: one loop through the neck.
    EXPECT_EQ(offsetPolyline(bell, 0.5).size(), 1u);
}

TEST(PolylineOffset, OpenPolylines)
{
    const BulgePolyline line = poly(false, {{0, 0, 0}, {10, 0, 0}});
    std::vector<BulgePolyline> r = offsetPolyline(line, 2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].closed);
    ASSERT_EQ(r[0].size(), 2u);
    EXPECT_DOUBLE_EQ(r[0].vertices[0].y, 2.0);
    EXPECT_DOUBLE_EQ(r[0].vertices[1].x, 10.0);

    // A step with a short riser: the raw offset loops back behind the riser
    // and crosses itself; the loop goes and one open polyline stays.
    const BulgePolyline step = poly(false, {{0, 0, 0}, {10, 0, 0}, {10, 0.4, 0}, {20, 0.4, 0}});
    const BulgePolyline raw = rawOffsetPolyline(step, 1);
    std::vector<PolylineCrossing> self;
    findSelfCrossings(raw, buildSegmentIndex(raw), self);
    ASSERT_FALSE(self.empty());
    r = offsetPolyline(step, 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].closed);
    expectAtDistance(step, r, 1);
    EXPECT_LT(pathLength(r[0]), pathLength(raw));
    EXPECT_NEAR(r[0].vertices.front().y, 1.0, 1e-12);
    EXPECT_NEAR(r[0].vertices.back().x, 20.0, 1e-12);
    EXPECT_NEAR(r[0].vertices.back().y, 1.4, 1e-12);

    const BulgePolyline vee = poly(false, {{0, 0, 0}, {20, 0, 0}, {0, 6, 0}});
    // Around the outside of the turn: an arc about the tip.
    r = offsetPolyline(vee, -2);
    ASSERT_EQ(r.size(), 1u);
    expectAtDistance(vee, r, 2);

    // Open polyline with arcs and both sides.
    const BulgePolyline wave = poly(false, {{0, 0, 0.5}, {5, 0, -0.5}, {10, 0, 0.8}, {15, 0, 0}});
    for (double d : {-1.0, -0.3, 0.3, 1.0, 2.5}) {
        SCOPED_TRACE(d);
        const std::vector<BulgePolyline> w = offsetPolyline(wave, d);
        ASSERT_FALSE(w.empty());
        expectAtDistance(wave, w, d);
    }
}

TEST(PolylineOffset, StepsCalledOneByOne)
{
    // The kerf compensation road: raw offsets, slicing and stitching by hand.
    const BulgePolyline open = poly(false, {{0, 0, 0}, {10, 0, 0.3}, {20, 5, 0}, {20, 15, 0}});
    const BulgePolyline raw = rawOffsetPolyline(open, 2);
    const BulgePolyline dual = rawOffsetPolyline(open, -2);
    const std::vector<OffsetSlice> slices = sliceOffsetDual(open, raw, dual, 2);
    ASSERT_FALSE(slices.empty());
    const std::vector<BulgePolyline> a = stitchOffsetSlices(slices, false, joinTolerance);
    const std::vector<BulgePolyline> b = offsetPolyline(open, 2);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NEAR(pathLength(a[0]), pathLength(b[0]), 1e-12);
    expectAtDistance(open, a, 2);

    const std::vector<OffsetSlice> closedSlices = sliceOffset(square, rawOffsetPolyline(square, -1), -1);
    ASSERT_EQ(closedSlices.size(), 1u);
    EXPECT_EQ(closedSlices[0].startIndex, OffsetSlice::wholeRawOffset);
    const std::vector<BulgePolyline> c = stitchOffsetSlices(closedSlices, true, joinTolerance);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(c[0].closed);
    EXPECT_NEAR(polylineArea(c[0]), 140 + pi, 1e-9);
    EXPECT_TRUE(stitchOffsetSlices({}, true, joinTolerance).empty());
}

TEST(PolylineOffset, TinyLoopsAreDropped)
{
    // A notch 0.004 wide: growing the outline makes the raw offset loop
    // inside the notch; nothing of that loop survives.
    const BulgePolyline notch = poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5.002, 10, 0}, {5.002, 9, 0},
                                            {4.998, 9, 0}, {4.998, 10, 0}, {0, 10, 0}});
    for (double d : {-0.5, -0.01, 0.3}) {
        SCOPED_TRACE(d);
        const std::vector<BulgePolyline> r = offsetPolyline(notch, d);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(r[0].closed);
        EXPECT_GT(pathLength(r[0]), 0.01);
        expectAtDistance(notch, r, d);
    }
}

TEST(PolylineOffset, RandomStarsKeepTheDistance)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> dist(-3.0, 3.0);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const BulgePolyline star = randomStar(rng, 5 + round % 20, 0, 0, 6, 20, 0.3);
        double d = dist(rng);
        if (std::fabs(d) < 0.05)
            d = 0.5;
        const std::vector<BulgePolyline> r = offsetPolyline(star, d);
        expectAtDistance(star, r, d);
        // Same area as Clipper's round-joined offset of the flattened outline.
        const double perimeter = pathLength(star);
        EXPECT_NEAR(totalArea(r), clipperOffsetArea({star}, d), perimeter * 1e-3);
    }
}

// Harsher outlines (more arcs, distances up to 6) where Clipper's winding
// union is not exact: random points away from the boundary must be inside
// the result exactly when they belong to the offset region.
TEST(PolylineOffset, RandomStarsEncloseTheOffsetRegion)
{
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> dist(-6.0, 6.0);
    std::uniform_real_distribution<double> coord(-28.0, 28.0);
    auto inside = [](const std::vector<PointD> &poly, const PointD &q) {
        bool in = false;
        for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            if ((poly[i].y > q.y) != (poly[j].y > q.y)
                && q.x < (poly[j].x - poly[i].x) * (q.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
                in = !in;
        }
        return in;
    };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const BulgePolyline star = randomStar(rng, 4 + round % 30, 0, 0, 3, 20, 0.5);
        double d = dist(rng);
        if (std::fabs(d) < 0.01)
            d = 0.3;
        const std::vector<BulgePolyline> result = offsetPolyline(star, d);
        std::vector<PointD> outline = samplePolyline(star, 64);
        outline.pop_back();
        std::vector<std::vector<PointD>> loops;
        for (const BulgePolyline &r : result) {
            ASSERT_TRUE(r.closed);
            loops.push_back(samplePolyline(r, 64));
            loops.back().pop_back();
        }
        for (int k = 0; k < 800; ++k) {
            const PointD q{coord(rng), coord(rng)};
            const double dq = distanceToPolyline(star, q);
            if (std::fabs(dq - std::fabs(d)) < 0.05)
                continue; // too near the offset line for sampled outlines
            const bool in = inside(outline, q);
            const bool truth = d < 0 ? (in || dq < -d) : (in && dq > d);
            bool ours = false;
            for (const std::vector<PointD> &l : loops)
                ours = ours != inside(l, q);
            ASSERT_EQ(ours, truth) << q.x << "," << q.y << " d=" << d;
        }
    }
}

TEST(PolylineOffset, BigBulgesAndRepeatedVertices)
{
    // A "D" whose arc sweeps 2 * 4 atan(2.5) ~ 304 degrees, with repeated
    // vertices and a zero-chord arc thrown in.
    const BulgePolyline d1 = poly(true, {{0, 0, 2.5}, {4, 0, 0}});
    const BulgePolyline d2 = poly(true, {{0, 0, 2.5}, {4, 0, 0}, {4, 0, 0.7}, {4, 0, 0}, {0, 0, 0}});
    for (double d : {-1.0, 0.5, 1.0}) {
        SCOPED_TRACE(d);
        const std::vector<BulgePolyline> r1 = offsetPolyline(d1, d);
        const std::vector<BulgePolyline> r2 = offsetPolyline(d2, d);
        ASSERT_EQ(r1.size(), 1u);
        ASSERT_EQ(r2.size(), 1u);
        expectAtDistance(normalizedPolyline(d1), r1, d);
        EXPECT_NEAR(polylineArea(r1[0]), polylineArea(r2[0]), 1e-9);
        EXPECT_NEAR(polylineArea(r1[0]), clipperOffsetArea({d1}, d), pathLength(d1) * 1e-3);
    }
    // Open input with repeats.
    const BulgePolyline open = poly(false, {{0, 0, 0}, {0, 0, 0}, {5, 0, 1.8}, {5, 0, 0}, {5, 5, 0}, {5, 5, 0}});
    const std::vector<BulgePolyline> r = offsetPolyline(open, 1);
    ASSERT_FALSE(r.empty());
    expectAtDistance(normalizedPolyline(open), r, 1);
    // Garbage never crashes.
    EXPECT_TRUE(offsetPolyline(square, NAN).empty());
    for (const BulgePolyline &p : offsetPolyline(poly(true, {{0, 0, 1e12}, {1, 0, -1e12}, {NAN, 0, 0}}), 0.3))
        for (const BulgeVertex &v : p.vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.bulge));
}
