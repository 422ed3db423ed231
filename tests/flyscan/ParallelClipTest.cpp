// Cutting scan paths to fill regions: the work split over workers, the grid
// of the Clipper cut, holes and overlaps, and the row order of cut strokes.

#include "flyscan/ParallelClip.h"
#include "flyscan/RegionGeometry.h"
#include "flyscan/SliceWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace NS_ORV_OFS2;

namespace NS_ORV_OFS2 {
// The definition is in PathOrderingTest.cpp, so both test files must be linked into the same
// program. The declaration has to be visible here, in the namespace of TPathPoint, for gtest to
// find it by argument-dependent lookup and print points as coordinates when a comparison of paths
// fails. A second definition here would clash with the other one at link time.
void PrintTo(const TPathPoint &p, std::ostream *os);
} // namespace NS_ORV_OFS2

namespace {

// Clockwise rectangle, closed.
ScanPath rectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

// Counter-clockwise rectangle, closed: a hole.
ScanPath hole(double x0, double y0, double x1, double y1)
{
    ScanPath ring = rectangle(x0, y0, x1, y1);
    // Turning the clockwise ring round gives the opposite sense and keeps it closed, because its
    // first and last points are equal.
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// 20 x 20 with two 2 x 2 holes on the line y = 5.
std::vector<FillRegion> plateWithHoles()
{
    return {{rectangle(0, 0, 20, 20), {hole(4, 4, 6, 6), hole(12, 4, 14, 6)}}};
}

// Sets the worker count for one scope. The destructor puts it back to 0, also when a failed ASSERT
// returns early, so no count leaks into the next test. It does not remember the previous value: an
// inner guard inside an outer one would leave 0 behind, which is why the tests close one scope
// before they open the next.
struct WorkerCount
{
    explicit WorkerCount(int c) { SetClipWorkerCount(c); }
    ~WorkerCount() { SetClipWorkerCount(0); }
};

// Compares points exactly, with no tolerance. The size check must come first and must be an
// ASSERT, since the loop indexes both lists by the size of the first. An ASSERT here leaves only
// this helper; the calling test goes on.
void expectSamePaths(const std::vector<ScanPath> &a, const std::vector<ScanPath> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << "path " << i;
}

void expectPath(const ScanPath &path, const ScanPath &expected, double tolerance = 1e-9)
{
    ASSERT_EQ(path.size(), expected.size());
    for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_NEAR(path[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(path[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

// Three-point strokes with coordinates from -5 to 25, so they reach up to 5 beyond each side of
// the 20 x 20 plate and give a mix of paths inside, outside and crossing. The fixed seed makes a
// run repeatable.
std::vector<ScanPath> randomStrokes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(-5, 25);
    std::vector<ScanPath> strokes;
    for (size_t i = 0; i < n; ++i)
        strokes.push_back({{at(rng), at(rng)}, {at(rng), at(rng)}, {at(rng), at(rng)}});
    return strokes;
}

TEST(SliceWorkers, SlicesAreConsecutiveDisjointAndCoverEveryIndex)
{
    struct Case
    {
        size_t n, c;
    };
    // 61 over 7 leaves a remainder (8 each and 5 over), 3 over 8 needs empty slices, 0 gives
    // nothing but empty slices, 8 over 8 is one each, and 1000003 over 13 is a large count that
    // does not divide evenly.
    for (const Case &k : {Case{61, 7}, Case{0, 4}, Case{3, 8}, Case{8, 8}, Case{1000003, 13}}) {
        size_t expectedFirst = 0;
        for (size_t i = 0; i < k.c; ++i) {
            size_t first = 0, last = 0;
            SliceWorkers::Slice(i, k.n, k.c, first, last);
            // Each slice must begin where the one before ended. With the final check that the last
            // end equals n, this proves there is no gap and no overlap.
            EXPECT_EQ(first, expectedFirst) << "n " << k.n << " c " << k.c << " worker " << i;
            EXPECT_LE(first, last);
            // No slice may exceed the even share by more than one item: for 61 over 7 the limit is
            // 61 / 7 + 1 = 9.
            EXPECT_LE(last - first, k.n / k.c + 1);
            expectedFirst = last;
        }
        EXPECT_EQ(expectedFirst, k.n) << "n " << k.n << " c " << k.c;
    }
}

TEST(SliceWorkers, EveryWorkerStartsAndJoinsAndResultsComeInWorkerOrder)
{
    std::atomic<int> started{0};
    // Run takes the thread factory as an argument, so the test can count starts while still
    // running real threads. The counter must be reset before the second run.
    auto start = [&](std::function<void()> body) {
        ++started;
        return std::thread(std::move(body));
    };
    auto work = [](size_t first, size_t last, std::vector<size_t> &out) {
        for (size_t i = first; i < last; ++i)
            out.push_back(i);
    };

    // With nothing to do, all five workers are still started and five empty results come back; the
    // number of results follows the worker count, not the item count.
    auto empty = SliceWorkers::Run<std::vector<size_t>>(0, 5, work, start);
    EXPECT_EQ(started, 5);
    ASSERT_EQ(empty.size(), 5u);
    for (const auto &part : empty)
        EXPECT_TRUE(part.empty());

    started = 0;
    auto parts = SliceWorkers::Run<std::vector<size_t>>(61, 7, work, start);
    EXPECT_EQ(started, 7);
    // Joining the parts in the order returned must give 0 to 60 without sorting, which holds only
    // if results are stored by worker index and not by time of completion.
    std::vector<size_t> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    ASSERT_EQ(all.size(), 61u);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], i);
}

TEST(SliceWorkers, AWorkerThatCannotStartRunsOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::vector<std::thread::id> ranOn(4);
    auto start = [](std::function<void()> body) -> std::thread {
        static thread_local int calls = 0;
        // The third call made on a thread throws the error that std::thread itself raises when the
        // system has no thread left. Run calls the factory for workers 0 to 3 in turn, so worker 2
        // is the one that fails.
        if (calls++ == 2)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
    auto work = [&](size_t first, size_t last, std::vector<size_t> &out) {
        for (size_t i = first; i < last; ++i)
            out.push_back(i);
        std::lock_guard<std::mutex> guard(lock);
        // 20 items over 4 workers are 5 each, so first / 5 is the worker's index: slices start at
        // 0, 5, 10 and 15. Changing either number in the call to Run breaks this mapping.
        ranOn[first / 5] = std::this_thread::get_id();
    };
    auto parts = SliceWorkers::Run<std::vector<size_t>>(20, 4, work, start);
    ASSERT_EQ(parts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(parts[i].size(), 5u);
        EXPECT_EQ(parts[i].front(), 5 * i);
        // Only worker 2 may have run on the caller; its slice is neither lost nor moved, and the
        // others keep their own threads.
        EXPECT_EQ(ranOn[i] == caller, i == 2) << "worker " << i;
    }
}

TEST(ParallelClip, OutputDependsOnlyOnTheInputsNotOnTheWorkerCount)
{
    const std::vector<FillRegion> regions = plateWithHoles();
    const std::vector<ScanPath> paths = randomStrokes(200, 7);
    std::vector<ScanPath> horizontal;
    for (int i = 0; i < 90; ++i)
        horizontal.push_back({{-1, 0.25 + 0.22 * i}, {21, 0.25 + 0.22 * i}});

    std::vector<ScanPath> intersectOne, clipOne;
    {
        WorkerCount one(1);
        intersectOne = IntersectPathsParallel(regions, paths);
        clipOne = ClipStrokesParallel(regions, horizontal, false);
    }
    ASSERT_GT(intersectOne.size(), 200u);
    // The lines lie at y = 0.25 + 0.22 i, up to 19.83, so all 90 cross the plate. Those with i
    // from 18 to 26 (y 4.21 to 5.97) also cross both holes and fall into three pieces instead of
    // one: 9 lines with 2 extra pieces each.
    ASSERT_EQ(clipOne.size(), 90u + 2 * 9);
    // The one-worker result is the reference. 7 does not divide the 200 paths evenly, and 300 is
    // more than there are paths, so some workers get nothing.
    for (int c : {2, 7, 8, 300}) {
        WorkerCount workers(c);
        SCOPED_TRACE(c);
        expectSamePaths(IntersectPathsParallel(regions, paths), intersectOne);
        expectSamePaths(ClipStrokesParallel(regions, horizontal, false), clipOne);
    }

    // More workers than paths.
    const std::vector<ScanPath> few(paths.begin(), paths.begin() + 3);
    std::vector<ScanPath> fewOne;
    {
        WorkerCount one(1);
        fewOne = IntersectPathsParallel(regions, few);
    }
    WorkerCount eight(8);
    expectSamePaths(IntersectPathsParallel(regions, few), fewOne);

    for (bool reverse : {false, true})
        EXPECT_TRUE(ClipStrokesParallel(regions, {}, reverse).empty());
    EXPECT_TRUE(IntersectPathsParallel(regions, {}).empty());
    EXPECT_TRUE(ClipPathsToRegion(regions, {}).empty());
}

TEST(ParallelClip, SixtyOnePathsOverSevenWorkersAreAllCutInOrder)
{
    WorkerCount seven(7);
    std::vector<ScanPath> inside;
    // The lines run from x = 1 to at most 8 at heights 0.5 to 18.5, all strictly inside the plate,
    // so the cut has to return them unchanged and in input order.
    for (int i = 0; i < 61; ++i)
        inside.push_back({{1, 0.5 + 0.3 * i}, {2 + 0.1 * i, 0.5 + 0.3 * i}});
    const std::vector<FillRegion> plate{{rectangle(0, 0, 20, 20), {}}};
    const std::vector<ScanPath> out = IntersectPathsParallel(plate, inside);
    ASSERT_EQ(out.size(), 61u);
    for (size_t i = 0; i < out.size(); ++i)
        expectPath(out[i], inside[i]);

    // Every stroke once, as a row of its own, chained into a serpentine.
    const std::vector<ScanPath> clipped = ClipStrokesParallel(plate, inside, false);
    ASSERT_EQ(clipped.size(), 61u);
    for (size_t i = 0; i < clipped.size(); ++i) {
        ScanPath expected = inside[i];
        // Row 0 ends at (2, 0.5). Row 1 spans x 1 to 2.1, so its right end is the nearer one and
        // it is run backwards; it then ends at x = 1, next to the start of row 2. Hence the odd
        // rows are reversed.
        if (i % 2)
            std::reverse(expected.begin(), expected.end());
        expectPath(clipped[i], expected, 0.0005);
    }
}

TEST(ParallelClip, ClipperGridTruncatesTowardZero)
{
    // One unit is 0.0005. 0.00049 is 0.98 units and -0.0007 is -1.4 units. Rounding to nearest
    // would turn the first into 1, and rounding down would turn the second into -2; only
    // truncation gives 0 and -1, so the two values are needed together.
    EXPECT_EQ(ToClipperUnits(0.00049), 0);
    EXPECT_EQ(FromClipperUnits(ToClipperUnits(0.00049)), 0.0);
    EXPECT_EQ(ToClipperUnits(-0.0007), -1);
    EXPECT_EQ(FromClipperUnits(ToClipperUnits(-0.0007)), -0.0005);

    // The cut itself works on that grid.
    const std::vector<FillRegion> plate{{rectangle(-10, -10, 10, 10), {}}};
    const std::vector<ScanPath> out = ClipPathsToRegion(plate, {{{0.00049, -0.0007}, {5.00049, -0.0007}}});
    ASSERT_EQ(out.size(), 1u);
    const ScanPath &piece = out.front();
    ASSERT_EQ(piece.size(), 2u);
    // The direction of a piece is not part of this check, so the end with the smaller x is picked
    // before its coordinates are compared.
    const TPathPoint a = std::min(piece[0], piece[1], [](auto &p, auto &q) { return p.x < q.x; });
    EXPECT_EQ(a.x, 0.0);
    EXPECT_EQ(a.y, -0.0005);
}

// The Clipper forms agree on what is inside: holes and overlaps of regions
// are outside (even-odd).
TEST(ParallelClip, HolesAndOverlapsAreOutside)
{
    using Form = std::vector<ScanPath> (*)(const std::vector<FillRegion> &, const std::vector<ScanPath> &);
    const Form forms[] = {
        &ClipPathsToRegion,
        [](const std::vector<FillRegion> &r, const std::vector<ScanPath> &p) { return ClipStrokesParallel(r, p, false); },
        &IntersectPathsParallel,
    };
    const std::vector<FillRegion> overlapping{{rectangle(0, 0, 10, 10), {}}, {rectangle(6, 0, 16, 10), {}}};

    struct Case
    {
        const char *what;
        std::vector<FillRegion> regions;
        ScanPath stroke;
        std::vector<std::pair<double, double>> spans; // x ranges of the pieces on y = 5
        bool clipperOnly;
    };
    const Case cases[] = {
        {"wholly outside", plateWithHoles(), {{-5, 30}, {25, 30}}, {}, false},
        {"wholly inside a hole", plateWithHoles(), {{4.5, 5}, {5.5, 5}}, {}, false},
        {"across one hole", plateWithHoles(), {{-1, 5}, {9, 5}}, {{0, 4}, {6, 9}}, false},
        {"across both holes", plateWithHoles(), {{-1, 5}, {21, 5}}, {{0, 4}, {6, 12}, {14, 20}}, false},
        {"through an overlap", overlapping, {{-1, 5}, {17, 5}}, {{0, 6}, {10, 16}}, true},
    };
    for (const Case &k : cases) {
        for (size_t f = 0; f < 3; ++f) {
            // Form 2 is skipped for overlapping regions. It is checked against a Boost
            // multipolygon further down, and polygons that overlap do not make a valid one.
            if (k.clipperOnly && f == 2)
                continue;
            SCOPED_TRACE(std::string(k.what) + " form " + std::to_string(f));
            std::vector<ScanPath> out = forms[f](k.regions, {k.stroke});
            ASSERT_EQ(out.size(), k.spans.size());
            std::vector<std::pair<double, double>> spans;
            for (const ScanPath &piece : out) {
                ASSERT_EQ(piece.size(), 2u);
                EXPECT_NEAR(piece[0].y, 5, 1e-9);
                spans.push_back({std::min(piece[0].x, piece[1].x), std::max(piece[0].x, piece[1].x)});
            }
            // The forms may return pieces in different orders and directions, so each piece
            // becomes a (smaller x, larger x) pair and the pairs are sorted before they are
            // matched. The tolerance is one step of the Clipper grid.
            std::sort(spans.begin(), spans.end());
            for (size_t i = 0; i < spans.size(); ++i) {
                EXPECT_NEAR(spans[i].first, k.spans[i].first, 0.0005);
                EXPECT_NEAR(spans[i].second, k.spans[i].second, 0.0005);
            }
        }
    }
}

TEST(ParallelClip, IntersectionMatchesBoostOverTheWholeArea)
{
    // Rays and strokes meet only the rings near them; the pieces are those of
    // the intersection with every ring.
    namespace bg = boost::geometry;
    namespace rg = NS_ORV_OFS2::RegionGeometry;
    FillRegion plate{rectangle(0, 0, 60, 60), {}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            ScanPath ring;
            for (int k = 0; k <= 24; ++k) {
                // k % 24 makes the last point use the same angle as the first, so the ring closes
                // exactly instead of missing by a rounding error.
                const double a = 2 * 3.14159265358979 * (k % 24) / 24;
                ring.push_back({5 + 10 * i + 3 * std::cos(a), 5 + 10 * j + 3 * std::sin(a)});
            }
            plate.holes.push_back(ring);
        }
    const std::vector<FillRegion> regions{plate, {rectangle(70, 0, 80, 10), {}}};
    std::vector<ScanPath> paths = randomStrokes(100, 3);
    for (ScanPath &p : paths)
        for (TPathPoint &q : p)
            q = {q.x * 3.5, q.y * 3};
    // Sixty rays, 0.1 rad apart, from a point between four holes out to 1e10. They test that very
    // long paths still find every ring they cross.
    for (int k = 0; k < 60; ++k) {
        const double a = 0.1 * k;
        paths.push_back({{30, 30}, {30 + 1e10 * std::cos(a), 30 + 1e10 * std::sin(a)}});
    }
    const std::vector<ScanPath> out = IntersectPathsParallel(regions, paths);
    const rg::MultiPolygon whole = rg::ToMultiPolygon(regions);
    std::vector<ScanPath> expected;
    for (const ScanPath &p : paths) {
        std::vector<rg::Line> pieces;
        bg::intersection(rg::ToLine(p), whole, pieces);
        for (const rg::Line &piece : pieces)
            expected.push_back(rg::FromLine(piece));
    }
    ASSERT_GT(expected.size(), 400u);
    // Exact equality is intended: points, pieces and their order must be those of Boost's own
    // intersection with all rings.
    expectSamePaths(out, expected);
}

TEST(ParallelClip, IntersectionKeepsAPathThatNeverLeavesTheRegionWhole)
{
    // The inner corners must survive in one piece. The empty path passed after it must add nothing
    // to the output.
    const ScanPath zigzag{{1, 1}, {3, 8}, {5, 1}, {7, 8}, {9, 1}};
    const std::vector<ScanPath> out = IntersectPathsParallel({{rectangle(0, 0, 10, 10), {}}}, {zigzag, {}});
    ASSERT_EQ(out.size(), 1u);
    expectPath(out[0], zigzag);
}

TEST(ClipStrokesParallel, OneRowIsOrderedFromTheFirstStrokesStart)
{
    // Running toward smaller x: the pieces come right to left, each leftward.
    const std::vector<ScanPath> strokes{{{25, 5}, {-5, 5}}};
    const std::vector<ScanPath> forward = ClipStrokesParallel(plateWithHoles(), strokes, false);
    ASSERT_EQ(forward.size(), 3u);
    expectPath(forward[0], {{20, 5}, {14, 5}});
    expectPath(forward[1], {{12, 5}, {6, 5}});
    expectPath(forward[2], {{4, 5}, {0, 5}});

    const std::vector<ScanPath> reversed = ClipStrokesParallel(plateWithHoles(), strokes, true);
    ASSERT_EQ(reversed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ScanPath back = forward[i];
        std::reverse(back.begin(), back.end());
        // Reversing turns the points within each piece but leaves the sequence of pieces as it
        // was, so the pieces still come right to left while each now runs rightward.
        EXPECT_EQ(reversed[i], back);
    }
}

TEST(ClipStrokesParallel, RowsFollowTheLayoutsDirectionAndChainNearest)
{
    // Vertical strokes laid out from right to left, alternately downward and
    // upward: rows come by descending x, each from the end nearest the last.
    std::vector<ScanPath> strokes;
    for (int j = 0; j < 5; ++j) {
        const double x = 19 - 4 * j;
        strokes.push_back(j % 2 ? ScanPath{{x, -1}, {x, 21}} : ScanPath{{x, 21}, {x, -1}});
    }
    // The hole spans x 1 to 19.5 and y 8 to 12, so it splits all five columns in two; that gives
    // the 10 pieces and lets i / 2 name the column. The first column ends at (19, 0), so the next
    // begins at its bottom end, (15, 0).
    const std::vector<FillRegion> regions{{rectangle(0, 0, 20, 20), {hole(1, 8, 19.5, 12)}}};
    const std::vector<ScanPath> out = ClipStrokesParallel(regions, strokes, false);
    ASSERT_EQ(out.size(), 10u);
    const double xs[] = {19, 15, 11, 7, 3};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i].front().x, xs[i / 2], 1e-9) << "piece " << i;
    // First column downward from the top, the next upward from the bottom.
    expectPath(out[0], {{19, 20}, {19, 12}});
    expectPath(out[1], {{19, 8}, {19, 0}});
    expectPath(out[2], {{15, 0}, {15, 8}});
    expectPath(out[3], {{15, 12}, {15, 20}});
}

TEST(ParallelClip, MalformedCoordinatesAreLeftOut)
{
    const double nan = std::nan("");
    // The first path has a NaN and the second a coordinate far outside the grid's range. Both are
    // dropped whole, though part of the second lies on the plate; only the one at y = 3 remains.
    const std::vector<ScanPath> paths{{{nan, 1}, {5, 1}}, {{1, 2}, {1e300, 2}}, {{1, 3}, {5, 3}}};
    const std::vector<FillRegion> plate{{rectangle(0, 0, 10, 10), {}}};
    for (const auto &out : {ClipPathsToRegion(plate, paths), ClipStrokesParallel(plate, paths, false)}) {
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0][0].y, 3, 1e-9);
    }
    // A region with a bad ring cuts nothing but does not fail.
    const std::vector<FillRegion> bad{{{{nan, 0}, {0, 10}, {10, 10}, {10, 0}, {nan, 0}}, {}}};
    EXPECT_TRUE(ClipPathsToRegion(bad, paths).empty());
    // Only the return of this call is checked; what it yields for a bad ring is left open.
    IntersectPathsParallel(bad, paths);
}

} // namespace
