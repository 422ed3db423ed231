#include "geometry/PolylineCrossings.h"
#include "geometry/SegmentIntersections.h"
#include "OffsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace OffsetTest;

namespace {

std::vector<PolylineCrossing> selfCrossings(const BulgePolyline &p)
{
    std::vector<PolylineCrossing> out;
    findSelfCrossings(p, buildSegmentIndex(p), out);
    return out;
}

struct Found
{
    std::size_t a, b;
    PointD p;
};

// Every found record must match one expected record (unordered index pair,
// point within tolerance) one to one.
void expectSameFindings(std::vector<Found> got, std::vector<Found> want, bool unordered)
{
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> used(want.size(), false);
    for (const Found &g : got) {
        bool matched = false;
        for (std::size_t k = 0; k < want.size() && !matched; ++k) {
            if (used[k])
                continue;
            const Found &w = want[k];
            const bool pair = (g.a == w.a && g.b == w.b) || (unordered && g.a == w.b && g.b == w.a);
            if (pair && dist(g.p, w.p) < 1e-6) {
                used[k] = true;
                matched = true;
            }
        }
        ASSERT_TRUE(matched) << g.a << "/" << g.b << " at " << g.p.x << "," << g.p.y;
    }
}

std::vector<Found> bruteGlobal(const BulgePolyline &p)
{
    std::vector<Found> out;
    const std::size_t n = p.size();
    const std::size_t segs = p.segmentCount();
    if (n < 3)
        return out;
    for (std::size_t i = 0; i < segs; ++i) {
        for (std::size_t h = i + 1; h < segs; ++h) {
            if (nextIndex(h, p) == i || h == nextIndex(i, p))
                continue;
            const BulgeVertex &a = p.vertices[i];
            const BulgeVertex &c = p.vertices[h];
            const SegmentIntersection r = intersectSegments(a, p.vertices[nextIndex(i, p)], c, p.vertices[nextIndex(h, p)]);
            auto add = [&](const PointD &q) {
                if (!samePosition(q, a.pos(), 1e-8) && !samePosition(q, c.pos(), 1e-8))
                    out.push_back({i, h, q});
            };
            if (r.kind == SegmentIntersection::Single) {
                add(r.point1);
            } else if (r.kind != SegmentIntersection::None) {
                add(r.point1);
                add(r.point2);
            }
        }
    }
    return out;
}

} // namespace

TEST(PolylineCrossings, LocalSelfCrossings)
{
    // An arc and the same arc back: crossings at both vertices.
    std::vector<PolylineCrossing> out;
    findLocalSelfCrossings(poly(true, {{0, 0, 0.5}, {4, 0, -0.5}}), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].segmentIndex1, 0u);
    EXPECT_EQ(out[0].point.x, 4.0);
    EXPECT_EQ(out[1].segmentIndex1, 1u);
    EXPECT_EQ(out[1].point.x, 0.0);
    out.clear();
    findLocalSelfCrossings(poly(true, {{0, 0, 1}, {4, 0, 1}}), out); // a circle: no crossing
    EXPECT_TRUE(out.empty());

    // Touching at the shared vertex only: nothing.
    EXPECT_TRUE(selfCrossings(poly(false, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {5, 5, 0}})).empty());
    // A vertex repeated twice in a row: one crossing there.
    std::vector<PolylineCrossing> rep = selfCrossings(poly(false, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
    ASSERT_EQ(rep.size(), 1u);
    EXPECT_EQ(rep[0].segmentIndex1, 1u);
    EXPECT_EQ(rep[0].segmentIndex2, 2u);
    EXPECT_EQ(rep[0].point.x, 2.0);
    // A turn back over the same line: one record at the overlap.
    std::vector<PolylineCrossing> back = selfCrossings(poly(false, {{0, 0, 0}, {4, 0, 0}, {1, 0, 0}}));
    ASSERT_EQ(back.size(), 1u);
    // A closed polyline tests the two wrap-around triples too.
    std::vector<PolylineCrossing> wrap;
    findLocalSelfCrossings(poly(true, {{2, 0, 0}, {4, 4, 0}, {0, 0, 0}, {6, 0, 0}}), wrap);
    ASSERT_EQ(wrap.size(), 1u);
    EXPECT_EQ(wrap[0].segmentIndex1, 2u);
    EXPECT_EQ(wrap[0].segmentIndex2, 3u);
}

TEST(PolylineCrossings, GlobalSelfCrossingsOfABowTie)
{
    // Closed bow tie: the two diagonals cross once in the middle.
    const BulgePolyline p = poly(true, {{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 4, 0}});
    const std::vector<PolylineCrossing> out = selfCrossings(p);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].point.x, 2.0, 1e-12);
    EXPECT_NEAR(out[0].point.y, 2.0, 1e-12);
    const std::size_t a = std::min(out[0].segmentIndex1, out[0].segmentIndex2);
    const std::size_t b = std::max(out[0].segmentIndex1, out[0].segmentIndex2);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 2u);
}

TEST(PolylineCrossings, GlobalSelfCrossingsEqualBruteForce)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const std::size_t n = 3 + round % 40 + (round % 7 == 0 ? 60 : 0);
        const BulgePolyline p = randomPolyline(rng, n, round % 2 == 0, 100.0);
        std::vector<PolylineCrossing> got;
        findGlobalSelfCrossings(p, buildSegmentIndex(p), got);
        std::vector<Found> g;
        for (const PolylineCrossing &c : got)
            g.push_back({c.segmentIndex1, c.segmentIndex2, c.point});
        expectSameFindings(g, bruteGlobal(p), true);
    }
}

TEST(PolylineCrossings, CrossingsBetweenPolylines)
{
    // A shared collinear piece gives one overlap record for it.
    const BulgePolyline a = poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const BulgePolyline b = poly(false, {{3, -5, 0}, {3, 0, 0}, {7, 0, 0}, {7, -5, 0}});
    CrossingSet set;
    findCrossings(a, b, buildSegmentIndex(a), set);
    ASSERT_EQ(set.overlaps.size(), 1u);
    EXPECT_EQ(set.overlaps[0].segmentIndex1, 0u);
    EXPECT_EQ(set.overlaps[0].segmentIndex2, 1u);
    EXPECT_TRUE(set.crossings.empty());

    // A crossing exactly at a vertex of the second polyline is reported once,
    // at the end of its preceding segment.
    const BulgePolyline c = poly(false, {{5, -5, 0}, {5, 5, 0}, {6, 20, 0}});
    CrossingSet set2;
    findCrossings(a, c, buildSegmentIndex(a), set2);
    ASSERT_EQ(set2.crossings.size(), 2u);
    for (const PolylineCrossing &x : set2.crossings) {
        EXPECT_NE(x.segmentIndex2 == 1u && x.point.y == 5.0, true);
    }
    // Crossings at y = 0 (segment 0 of c) and y = 10 (segment 1 of c).
    EXPECT_EQ(set2.crossings[0].segmentIndex1, 0u);
    EXPECT_EQ(set2.crossings[1].segmentIndex1, 2u);

    // The same at a vertex of the first polyline: the square's corner.
    const BulgePolyline d = poly(false, {{-5, -5, 0}, {5, 5, 0}});
    const BulgePolyline sq = poly(true, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    CrossingSet set3;
    findCrossings(sq, d, buildSegmentIndex(sq), set3);
    ASSERT_EQ(set3.crossings.size(), 2u);
    // (0,0) starts square segment 0 and belongs to segment 3; (2,2) to segment 1.
    std::vector<std::size_t> segs{set3.crossings[0].segmentIndex1, set3.crossings[1].segmentIndex1};
    std::sort(segs.begin(), segs.end());
    EXPECT_EQ(segs, (std::vector<std::size_t>{1, 3}));
}

TEST(PolylineCrossings, CrossingsEqualBruteForce)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const BulgePolyline p1 = randomPolyline(rng, 3 + round % 25, round % 3 != 0, 100.0);
        const BulgePolyline p2 = randomPolyline(rng, 2 + round % 17, round % 2 == 0, 100.0);
        CrossingSet set;
        findCrossings(p1, p2, buildSegmentIndex(p1), set);
        std::vector<Found> want;
        for (std::size_t i2 = 0; i2 < p2.segmentCount(); ++i2) {
            for (std::size_t i1 = 0; i1 < p1.segmentCount(); ++i1) {
                const BulgeVertex &a = p1.vertices[i1];
                const BulgeVertex &c = p2.vertices[i2];
                const SegmentIntersection r = intersectSegments(a, p1.vertices[nextIndex(i1, p1)], c,
                                                                p2.vertices[nextIndex(i2, p2)]);
                auto add = [&](const PointD &q) {
                    if (!samePosition(q, a.pos(), 1e-8) && !samePosition(q, c.pos(), 1e-8))
                        want.push_back({i1, i2, q});
                };
                if (r.kind == SegmentIntersection::Single)
                    add(r.point1);
                else if (r.kind == SegmentIntersection::Double) {
                    add(r.point1);
                    add(r.point2);
                }
            }
        }
        std::vector<Found> got;
        for (const PolylineCrossing &x : set.crossings)
            got.push_back({x.segmentIndex1, x.segmentIndex2, x.point});
        expectSameFindings(got, want, false);
    }
}

TEST(PolylineCrossings, EndCircleCrossings)
{
    // An open zigzag; the circle about (2,0) of radius 2 passes through vertices
    // (0,0) and (4,0).
    const BulgePolyline p = poly(false, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, std::tan(pi / 8)}, {-4, 0, 0}});
    std::vector<CircleCrossing> out;
    findEndCircleCrossings(p, -2.0, {2, 0}, buildSegmentIndex(p), out);
    ASSERT_EQ(out.size(), 1u);
    // (4,0) is the end of segment 0, never the start of segment 1.
    EXPECT_EQ(out[0].segmentIndex, 0u);
    EXPECT_NEAR(out[0].point.x, 4.0, 1e-12);

    // Arc segment: quarter circle of radius 4 about (0,0) from (0,4) to (-4,0)
    // against a circle of radius 4 about (-4,4): meets at (0,4) (its start,
    // excluded) and (-4,0) (its end).
    out.clear();
    findEndCircleCrossings(p, 4.0, {-4, 4}, buildSegmentIndex(p), out);
    bool arcEnd = false;
    for (const CircleCrossing &c : out) {
        EXPECT_NE(c.segmentIndex, 3u == c.segmentIndex && std::fabs(c.point.x) < 1e-9);
        arcEnd = arcEnd || (c.segmentIndex == 3u && std::fabs(c.point.x + 4) < 1e-9);
    }
    EXPECT_TRUE(arcEnd);
}

TEST(PolylineCrossings, DegenerateInputStaysFinite)
{
    // Zero-chord arcs and repeated vertices anywhere.
    const BulgePolyline p = poly(true, {{0, 0, 0.9}, {0, 0, 0}, {5, 0, 0.5}, {5, 0, 0}, {5, 0, -1},
                                        {5, 5, 0}, {5, 5, 0}, {0, 5, 1}, {0, 5, 0}});
    const std::vector<PolylineCrossing> out = selfCrossings(p);
    for (const PolylineCrossing &c : out) {
        EXPECT_TRUE(std::isfinite(c.point.x) && std::isfinite(c.point.y));
        EXPECT_LT(c.segmentIndex1, p.size());
        EXPECT_LT(c.segmentIndex2, p.size());
    }
    CrossingSet set;
    findCrossings(p, p, buildSegmentIndex(p), set);
    for (const PolylineCrossing &c : set.crossings)
        EXPECT_TRUE(std::isfinite(c.point.x) && std::isfinite(c.point.y));
    for (const PolylineOverlap &o : set.overlaps)
        EXPECT_TRUE(std::isfinite(o.point1.x) && std::isfinite(o.point2.y));
    std::vector<CircleCrossing> circ;
    const BulgePolyline open = poly(false, {{0, 0, 0.9}, {0, 0, 0}, {5, 0, 0}});
    findEndCircleCrossings(open, 1.0, {0, 0}, buildSegmentIndex(open), circ);
    ASSERT_EQ(circ.size(), 1u);
    EXPECT_NEAR(circ[0].point.x, 1.0, 1e-12);
}
