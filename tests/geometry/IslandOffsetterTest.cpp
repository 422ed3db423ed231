/*
 * Checks the offsetting of regions made of counter-clockwise outer loops and clockwise islands,
 * where outer loops shrink and islands grow by the same distance. Results are judged in two ways
 * that complement each other: sampled points must lie at the offset distance from the nearest
 * input loop, and the enclosed area must match a hand-computed value or the one from Clipper.
 * Because islands are clockwise, their areas are negative, and adding both lists gives the net
 * area of the region. The last test covers the joining of overlaps and the stitching of slices
 * directly.
 */
#include "geometry/IslandOffsetter.h"
#include "geometry/PolylineOffset.h"
#include "geometry/RawOffset.h"
#include "OffsetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace OffsetTest;

namespace {

// Passing ccw = false gives the orientation that islands need.
BulgePolyline rect(double x0, double y0, double x1, double y1, bool ccw = true)
{
    BulgePolyline p = poly(true, {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
    if (!ccw)
        reversePolyline(p);
    return p;
}

// Sorts nothing by itself: the caller must pass outer loops counter-clockwise and islands
// clockwise.
IndexedLoopSet region(const std::vector<BulgePolyline> &outer, const std::vector<BulgePolyline> &islands)
{
    IndexedLoopSet set;
    for (const BulgePolyline &p : outer)
        set.ccwLoops.push_back(makeIndexedLoop(p));
    for (const BulgePolyline &p : islands)
        set.cwLoops.push_back(makeIndexedLoop(p));
    return set;
}

// The sum is signed, so a list of islands gives a negative value.
double area(const std::vector<IndexedLoop> &loops)
{
    double a = 0;
    for (const IndexedLoop &l : loops)
        a += polylineArea(l.polyline);
    return a;
}

// Every result point lies |d| from the nearest input loop.
void expectAtDistance(const IndexedLoopSet &input, const IndexedLoopSet &result, double d)
{
    // Checks the points that are present, not whether a loop is missing: an empty result passes,
    // so callers also check counts or areas.
    for (const std::vector<IndexedLoop> *list : {&result.ccwLoops, &result.cwLoops}) {
        for (const IndexedLoop &l : *list) {
            // A result loop must carry an index that matches its own segments, one item for each.
            EXPECT_EQ(l.index.itemCount(), l.polyline.segmentCount());
            for (const PointD &q : samplePolyline(l.polyline, 8)) {
                double best = 1e300;
                // Outer loops and islands are searched together, because a merged result loop
                // follows pieces of both.
                for (const std::vector<IndexedLoop> *in : {&input.ccwLoops, &input.cwLoops})
                    for (const IndexedLoop &il : *in)
                        best = std::min(best, distanceToPolyline(normalizedPolyline(il.polyline), q));
                // ASSERT leaves only this helper; the calling test carries on after a failure.
                ASSERT_NEAR(best, std::fabs(d), 1e-4) << q.x << "," << q.y;
            }
        }
    }
}

} // namespace

TEST(IslandOffsetter, SingleLoopMatchesPolylineOffset)
{
    const BulgePolyline outer = rect(0, 0, 10, 10);
    IslandOffsetter offsetter;
    const IndexedLoopSet r = offsetter.offsetWithIslands(region({outer}, {}), 1.0);
    ASSERT_EQ(r.ccwLoops.size(), 1u);
    EXPECT_TRUE(r.cwLoops.empty());
    const std::vector<BulgePolyline> single = offsetPolyline(outer, 1.0);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(r.ccwLoops[0].polyline.vertices.size(), single[0].vertices.size());
    // Each side loses 1 at both ends, so 10 by 10 becomes 8 by 8.
    EXPECT_NEAR(polylineArea(r.ccwLoops[0].polyline), 64.0, 1e-9);
    EXPECT_EQ(r.ccwLoops[0].parentIndex, 0u);
    // Nothing left at all.
    EXPECT_TRUE(offsetter.offsetWithIslands(region({outer}, {}), 6.0).ccwLoops.empty());
    EXPECT_TRUE(offsetter.offsetWithIslands(IndexedLoopSet{}, 1.0).ccwLoops.empty());
}

TEST(IslandOffsetter, FarIslandGrowsOnItsOwn)
{
    const IndexedLoopSet in = region({rect(0, 0, 100, 100)}, {rect(40, 40, 60, 60, false)});
    IslandOffsetter offsetter;
    const IndexedLoopSet r = offsetter.offsetWithIslands(in, 2.0);
    ASSERT_EQ(r.ccwLoops.size(), 1u);
    ASSERT_EQ(r.cwLoops.size(), 1u);
    EXPECT_NEAR(area(r.ccwLoops), 96.0 * 96.0, 1e-9);
    // The square of 20 grows by four strips of 20 by 2 and four quarter circles of radius 2 at its
    // corners. The minus sign comes from the clockwise direction.
    EXPECT_NEAR(area(r.cwLoops), -(400.0 + 4 * 20 * 2 + pi * 4), 1e-9);
    EXPECT_EQ(r.cwLoops[0].parentIndex, 1u); // numbered after the outer loop
    expectAtDistance(in, r, 2.0);
    // The sign of the distance is ignored, and the offsetter can be reused.
    const IndexedLoopSet neg = offsetter.offsetWithIslands(in, -2.0);
    ASSERT_EQ(neg.ccwLoops.size(), 1u);
    ASSERT_EQ(neg.cwLoops.size(), 1u);
    EXPECT_NEAR(area(neg.ccwLoops), area(r.ccwLoops), 1e-12);
    EXPECT_NEAR(area(neg.cwLoops), area(r.cwLoops), 1e-12);
}

TEST(IslandOffsetter, IslandGrowingIntoTheBoundaryMerges)
{
    const BulgePolyline outer = rect(0, 0, 20, 20);
    // Grown by 2, the left side moves from x = 3 to x = 1, past the shrunk boundary at x = 2. The
    // island therefore cuts a notch into the outer loop instead of staying a hole.
    const BulgePolyline island = rect(3, 6, 8, 14, false);
    const IndexedLoopSet in = region({outer}, {island});
    IslandOffsetter offsetter;
    const IndexedLoopSet r = offsetter.offsetWithIslands(in, 2.0);
    ASSERT_EQ(r.ccwLoops.size(), 1u);
    EXPECT_TRUE(r.cwLoops.empty());
    EXPECT_TRUE(r.ccwLoops[0].polyline.closed);
    expectAtDistance(in, r, 2.0);
    // The region shrunk by the distance: Clipper's offset of the whole region.
    const double perimeter = pathLength(outer) + pathLength(island);
    // The tolerance grows with the length of the input outlines, here 106 * 1e-3 = 0.106.
    EXPECT_NEAR(area(r.ccwLoops), clipperOffsetArea({outer, island}, 2.0), perimeter * 1e-3);
    // Ignoring the island would give the full 16 by 16, so this rules out a lost notch.
    EXPECT_LT(area(r.ccwLoops), 16.0 * 16.0 - 1.0);
}

TEST(IslandOffsetter, NarrowOuterLoopVanishesWithItsIslands)
{
    // An outer strip 3 wide shrunk by 2 is gone; the island inside it grows to
    // within the distance of the outer input loop and goes too.
    const IndexedLoopSet in = region({rect(0, 0, 3, 100), rect(10, 0, 40, 30)},
                                     {rect(1, 40, 2, 60, false), rect(20, 10, 30, 20, false)});
    IslandOffsetter offsetter;
    const IndexedLoopSet r = offsetter.offsetWithIslands(in, 2.0);
    ASSERT_EQ(r.ccwLoops.size(), 1u);
    ASSERT_EQ(r.cwLoops.size(), 1u);
    EXPECT_NEAR(area(r.ccwLoops), 26.0 * 26.0, 1e-9);
    // Parent numbers count input loops, including those that vanish: outer loops 0 and 1, then
    // islands 2 and 3. The survivors keep 1 and 3.
    EXPECT_EQ(r.ccwLoops[0].parentIndex, 1u);
    EXPECT_EQ(r.cwLoops[0].parentIndex, 3u);
    expectAtDistance(in, r, 2.0);
}

TEST(IslandOffsetter, IslandsBetweenEachOtherAndArcs)
{
    // Two islands that grow into each other become one island.
    const BulgePolyline outer = rect(0, 0, 50, 30);
    const BulgePolyline a = rect(10, 10, 20, 20, false);
    // A bulge of 1 is a half circle, so two vertices describe the whole circle around (26, 15).
    // Grown by 1.5 it reaches left to x = 20.5, while the square reaches right to 21.5, so the two
    // overlap.
    BulgePolyline b = poly(true, {{22, 15, 1}, {30, 15, 1}}); // a circle of radius 4
    reversePolyline(b);
    const IndexedLoopSet in = region({outer}, {a, b});
    IslandOffsetter offsetter;
    const IndexedLoopSet r = offsetter.offsetWithIslands(in, 1.5);
    ASSERT_EQ(r.ccwLoops.size(), 1u);
    ASSERT_EQ(r.cwLoops.size(), 1u);
    expectAtDistance(in, r, 1.5);
    const double perimeter = pathLength(outer) + pathLength(a) + pathLength(b);
    EXPECT_NEAR(area(r.ccwLoops) + area(r.cwLoops), clipperOffsetArea({outer, a, b}, 1.5), perimeter * 1e-3);
}

TEST(IslandOffsetter, RandomRegionsAgreeWithClipper)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> dist(0.2, 2.5);
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        // Adds the round number to failure messages, including those raised inside the helper.
        SCOPED_TRACE(round);
        const BulgePolyline outer = randomStar(rng, 8 + round % 12, 0, 0, 25, 40, 0.3);
        std::vector<BulgePolyline> islands;
        for (const PointD c : {PointD{-9, 0}, PointD{9, 0}, PointD{0, 9}}) {
            BulgePolyline island = randomStar(rng, 5 + round % 5, c.x, c.y, 2, 5.5, 0.3);
            // The stars are turned around to serve as islands.
            reversePolyline(island);
            islands.push_back(island);
        }
        const double d = dist(rng);
        const IndexedLoopSet in = region({outer}, islands);
        IslandOffsetter offsetter;
        const IndexedLoopSet r = offsetter.offsetWithIslands(in, d);
        expectAtDistance(in, r, d);
        double perimeter = pathLength(outer);
        std::vector<BulgePolyline> all{outer};
        for (const BulgePolyline &i : islands) {
            perimeter += pathLength(i);
            all.push_back(i);
        }
        // The distance check alone would accept a result with a loop missing; the net area catches
        // that.
        EXPECT_NEAR(area(r.ccwLoops) + area(r.cwLoops), clipperOffsetArea(all, d), perimeter * 1e-3);
        ++compared;
    }
    EXPECT_EQ(compared, 40);
}

TEST(IslandOffsetter, DegenerateLoopsStayFinite)
{
    // Bulge 2.5, repeated vertices, zero-chord arcs and a stale index.
    BulgePolyline outer = poly(true, {{0, 0, 0}, {30, 0, 0.5}, {30, 0, 0}, {30, 30, 0}, {30, 30, 0}, {0, 30, 0}});
    // A bulge of -2.5 is a clockwise arc of about 273 degrees, well beyond a half circle. With a
    // chord of 4 its radius is 4 * 7.25 / 10 = 2.9, so the grown island stays clear of the outer
    // loop.
    BulgePolyline island = poly(true, {{10, 15, -2.5}, {14, 15, 0}, {14, 15, 0}});
    IndexedLoopSet in;
    in.ccwLoops.push_back(makeIndexedLoop(outer));
    IndexedLoop il;
    il.polyline = island; // no index at all
    in.cwLoops.push_back(il);
    IslandOffsetter offsetter;
    const IndexedLoopSet r = offsetter.offsetWithIslands(in, 1.0);
    ASSERT_EQ(r.ccwLoops.size(), 1u);
    ASSERT_EQ(r.cwLoops.size(), 1u);
    expectAtDistance(in, r, 1.0);
    EXPECT_NEAR(area(r.ccwLoops), 28.0 * 28.0, 1e-9);
    EXPECT_NEAR(area(r.cwLoops), -std::fabs(clipperOffsetArea({island}, -1.0)), pathLength(island) * 1e-3);
    // A NaN distance has to yield an empty result rather than loops with NaN vertices.
    EXPECT_TRUE(offsetter.offsetWithIslands(in, NAN).ccwLoops.empty());
}

TEST(IslandOffsetter, OverlapRunsAndClosedStitching)
{
    // Two squares sharing the piece x = 10, y in [2, 8] of their edges.
    const BulgePolyline a = rect(0, 0, 10, 10);
    const BulgePolyline b = rect(10, 2, 20, 8);
    CrossingSet set;
    findCrossings(a, b, buildSegmentIndex(a), set);
    ASSERT_FALSE(set.overlaps.empty());
    const OverlapRuns runs = joinOverlapRuns(set.overlaps, a, b);
    ASSERT_EQ(runs.starts.size(), 1u);
    ASSERT_EQ(runs.ends.size(), 1u);
    // Segment 1 of a is its right side, running upwards from (10, 0), so the shared run starts at
    // y = 2 and ends at y = 8.
    EXPECT_EQ(runs.starts[0].segmentIndex1, 1u);
    EXPECT_NEAR(runs.starts[0].point.y, 2.0, 1e-12);
    EXPECT_NEAR(runs.ends[0].point.y, 8.0, 1e-12);

    // Pieces that close into a loop, in any order; a chain that does not close goes.
    const std::vector<BulgePolyline> pieces = {
        poly(false, {{10, 0, 0}, {10, 10, 0}}), poly(false, {{0, 0, 0}, {10, 0, 0}}),
        poly(false, {{10, 10, 0}, {0, 10, 0}, {0, 0, 0}}), poly(false, {{50, 50, 0}, {60, 60, 0}})};
    const std::vector<BulgePolyline> loops = stitchClosedSlices(pieces);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_TRUE(loops[0].closed);
    // The three pieces hold 2 + 2 + 3 = 7 vertices; each of the three joints merges two equal
    // points, which leaves 4.
    EXPECT_EQ(loops[0].vertices.size(), 4u);
    // The absolute value leaves the direction of the stitched loop open.
    EXPECT_NEAR(std::fabs(polylineArea(loops[0])), 100.0, 1e-12);
}
