// Path ordering: nearest chaining, bands and slices in their directions,
// joining of closed contours, hatch bands, corner splitting, and large
// layouts coming back as a permutation of their paths.

#include "flyscan/PathOrdering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

using namespace NS_ORV_OFS2;

namespace NS_ORV_OFS2 {
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TPathPoint.
// It needs external linkage too: ParallelClipTest.cpp declares the same function and relies on
// this definition.
void PrintTo(const TPathPoint &p, std::ostream *os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
} // namespace NS_ORV_OFS2

namespace {

// A short stroke that always runs toward larger x. It is small beside the spacing of the layouts,
// so it acts as a point, yet its direction still shows whether an ordering has reversed it.
ScanPath dot(double x, double y)
{
    return {{x, y}, {x + 0.1, y}};
}

ScanPath reversed(ScanPath p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// Closed and always starting at the origin, so squares of different sides share their start, which
// is what the joining test needs.
ScanPath square(double side)
{
    return {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
}

// Each path is the input path of its order index, forward or reversed.
void expectPermutation(const std::vector<ScanPath> &in, const std::vector<ScanPath> &out,
                       const std::vector<int> &order)
{
    // As many distinct indices as there are paths, all in range, are a permutation. A negative
    // index becomes a huge size_t and fails the range check. The helper does not fit results with
    // joined paths, where the order has more entries than the output.
    ASSERT_EQ(out.size(), in.size());
    ASSERT_EQ(order.size(), in.size());
    std::vector<bool> seen(in.size(), false);
    for (size_t i = 0; i < order.size(); ++i) {
        const size_t k = size_t(order[i]);
        ASSERT_LT(k, in.size());
        ASSERT_FALSE(seen[k]) << k;
        seen[k] = true;
        ASSERT_TRUE(out[i] == in[k] || out[i] == reversed(in[k])) << i;
    }
}

std::vector<ScanPath> randomDots(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 300);
    std::vector<ScanPath> paths;
    paths.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Two separate declarators fix that x is drawn before y. Drawn inside the call to dot, the
        // arguments could be evaluated in either order and the layout would depend on the
        // compiler.
        const double x = u(rng), y = u(rng);
        paths.push_back(dot(x, y));
    }
    return paths;
}

// Input index of the path starting (or, reversed, ending) at each point.
std::vector<TPathPoint> starts(const std::vector<ScanPath> &in, const std::vector<int> &order)
{
    std::vector<TPathPoint> out;
    for (int i : order)
        out.push_back(in[size_t(i)].front());
    return out;
}

} // namespace

TEST(OrderPathsNearest, ChainsFromTheCurrentPoint)
{
    struct Case
    {
        bool reverse;
        std::vector<ScanPath> expected;
        TPathPoint end;
    };
    const std::vector<ScanPath> in{{{5, 0}, {1, 0}}, {{10, 0}, {6, 0}}};
    // With reversal, the end at 1 is nearest to 0, so the first path is turned and ends at 5; then
    // the end at 6 is nearest and the chain stops at 10. Without it only the starts 5 and 10
    // count: the first path ends at 1, the second at 6.
    for (const Case &c : {Case{true, {{{1, 0}, {5, 0}}, {{6, 0}, {10, 0}}}, {10, 0}},
                          Case{false, in, {6, 0}}}) {
        std::vector<ScanPath> paths = in;
        TPathPoint current{0, 0};
        // The stale entry shows that the order is replaced, not appended to.
        std::vector<int> order{7};
        OrderPathsNearest(paths, current, order, c.reverse);
        EXPECT_EQ(paths, c.expected) << c.reverse;
        EXPECT_EQ(order, (std::vector<int>{0, 1}));
        EXPECT_EQ(current, c.end);
    }

    // One path: reversed only when its end is nearer by more than 0.001; the
    // current point stays.
    for (double far : {0.0005, 0.002}) {
        // The path's end lies on the current point and its start is `far` away, so turning it
        // saves exactly `far`. 0.0005 is below the margin and the path stays; 0.002 is above it
        // and the path is turned.
        std::vector<ScanPath> one{{{far, 0}, {0, 0}}};
        TPathPoint current{0, 0};
        std::vector<int> order;
        OrderPathsNearest(one, current, order, true);
        EXPECT_EQ(order, std::vector<int>{0});
        EXPECT_EQ(one.front().front().x, far > 0.001 ? 0.0 : far);
        EXPECT_EQ(current, (TPathPoint{0, 0}));
    }

    std::vector<ScanPath> none;
    TPathPoint current{3, 3};
    std::vector<int> order{1};
    OrderPathsNearest(none, current, order, true);
    EXPECT_TRUE(order.empty());
}

TEST(PathOrdering, PathsWithoutUsablePointsGoLast)
{
    const double nan = std::nan("");
    // The empty path and the one with a NaN must follow the good ones, in their input order: 3 and
    // 1 by distance, then 0 and 2. One bad point is enough, even though the other point of that
    // path, (2, 2), is usable.
    const std::vector<ScanPath> in{{}, dot(5, 0), {{nan, 1}, {2, 2}}, dot(1, 0)};
    std::vector<ScanPath> paths = in;
    TPathPoint current{0, 0};
    std::vector<int> order;
    OrderPathsNearest(paths, current, order, true);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2}));
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], dot(1, 0));
    EXPECT_TRUE(paths[2].empty());

    for (int kind : {0, 1, 2}) {
        std::vector<ScanPath> banded = in;
        OrderPathsByBands(banded, 1.0, order, kind, true, false);
        EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2})) << kind;
        EXPECT_EQ(banded.size(), 4u);
    }
    std::vector<ScanPath> boxed = in;
    // This function returns no order, so the paths themselves show where the two unusable ones
    // went.
    SortPathsByBoxes(boxed, true, 1.0);
    ASSERT_EQ(boxed.size(), 4u);
    EXPECT_TRUE(boxed[2].empty());
    EXPECT_TRUE(std::isnan(boxed[3].front().x));
}

TEST(OrderPathsByBands, RowsRasterAndSerpentine)
{
    // Two rows of a wide layout, given in a scrambled order.
    std::vector<ScanPath> in;
    std::vector<TPathPoint> lower, upper;
    for (int i = 0; i < 6; ++i) {
        lower.push_back({3.0 * i, 0});
        upper.push_back({3.0 * i, 10});
    }
    for (int i : {4, 1, 5, 0, 3, 2})
        in.push_back(dot(upper[size_t(i)].x, upper[size_t(i)].y));
    for (int i : {2, 5, 0, 1, 4, 3})
        in.push_back(dot(lower[size_t(i)].x, lower[size_t(i)].y));

    // Kind 2 runs both rows left to right; kind 1 runs the lower row to the right and the upper
    // one back to the left.
    for (int kind : {2, 1}) {
        std::vector<ScanPath> paths = in;
        std::vector<int> order;
        OrderPathsByBands(paths, 1.0, order, kind, false, false);
        std::vector<TPathPoint> expected = lower;
        if (kind == 1)
            std::reverse(upper.begin(), upper.end());
        expected.insert(expected.end(), upper.begin(), upper.end());
        // Undoes the reversal above, so that `upper` is left to right again after each pass.
        if (kind == 1)
            std::reverse(upper.begin(), upper.end());
        EXPECT_EQ(starts(in, order), expected) << kind;
        expectPermutation(in, paths, order);
    }

    // With reversal the serpentine's way back runs the dots right to left
    // once the chain is on the upper row (the first one's ends are about as
    // far from the lower row's end).
    std::vector<ScanPath> paths = in;
    std::vector<int> order;
    OrderPathsByBands(paths, 1.0, order, 1, true, false);
    expectPermutation(in, paths, order);
    // The lower row ends at (15.1, 0). The two ends of this dot are 10.0005 and 10 away, a gain of
    // only 0.0005, so it stays forward. From its end at 15.1 the next dot's right end, 12.1, is
    // nearer than 12 by a full 0.1, and so on leftward: index 7 is x = 12, index 11 is x = 0.
    EXPECT_EQ(paths[6], dot(15, 10));
    for (size_t i = 7; i < 12; ++i)
        EXPECT_EQ(paths[i], reversed(dot(3.0 * double(11 - i), 10))) << i;
}

TEST(OrderPathsByBands, SpiralVisitsBottomRightTopLeft)
{
    // The expected walk goes along the bottom row, up the right column, back along the top, down
    // the left column and then to the centre. The input is a scrambled copy, and swap must make no
    // difference for this kind.
    const std::vector<TPathPoint> visit{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10},
                                        {5, 10}, {0, 10}, {0, 5}, {5, 5}};
    std::vector<ScanPath> in;
    for (int i : {8, 3, 6, 0, 7, 2, 5, 1, 4})
        in.push_back(dot(visit[size_t(i)].x, visit[size_t(i)].y));
    for (bool swap : {false, true}) {
        std::vector<ScanPath> paths = in;
        std::vector<int> order;
        OrderPathsByBands(paths, 1.0, order, 0, false, swap);
        EXPECT_EQ(starts(in, order), visit) << swap;
    }
}

TEST(OrderPathsByBands, FirstBandSide)
{
    // Two columns (tall) or two rows (wide); the first path tells the side.
    auto layout = [](bool wide) {
        std::vector<ScanPath> paths;
        for (int i = 0; i < 10; ++i) {
            paths.push_back(wide ? dot(3.0 * i, 0) : dot(0, 3.0 * i));
            paths.push_back(wide ? dot(3.0 * i, 10) : dot(10, 3.0 * i));
        }
        return paths;
    };
    struct Case
    {
        bool wide, swap;
        int kind;
        bool right;
    };
    // For kinds 1 and 2 the first path is on the right exactly when `wide` and `swap` are equal;
    // for kind 0 it is the lower left corner in both cases. The expected point is (27, 0) for a
    // wide layout and (10, 0) for a tall one.
    for (const Case &c : {Case{false, false, 2, true}, Case{false, false, 1, true}, Case{true, true, 2, true},
                          Case{true, true, 1, true}, Case{true, false, 2, false}, Case{false, true, 1, false},
                          Case{false, false, 0, false}, Case{true, true, 0, false}}) {
        const std::vector<ScanPath> in = layout(c.wide);
        std::vector<ScanPath> paths = in;
        std::vector<int> order;
        OrderPathsByBands(paths, 1.0, order, c.kind, false, c.swap);
        const TPathPoint first = in[size_t(order.front())].front();
        const TPathPoint expected = c.right ? (c.wide ? TPathPoint{27, 0} : TPathPoint{10, 0}) : TPathPoint{0, 0};
        EXPECT_EQ(first, expected) << c.wide << c.swap << c.kind;
        expectPermutation(in, paths, order);
    }
}

TEST(OrderPathsByBands, OtherKindsChainFromFarLowerLeft)
{
    const std::vector<ScanPath> in = randomDots(300, 7);
    std::vector<ScanPath> nearest = in;
    // The start must match the one used for these kinds inside OrderPathsByBands, since order and
    // paths are compared exactly.
    TPathPoint start{-1e10, -1e10};
    std::vector<int> nearestOrder;
    OrderPathsNearest(nearest, start, nearestOrder, true);
    // 256 would turn into kind 0, the spiral, if the value were cut to one byte, so it also checks
    // that the whole number is used.
    for (int kind : {3, 256, 300}) {
        std::vector<ScanPath> paths = in;
        std::vector<int> order;
        OrderPathsByBands(paths, 5.0, order, kind, true, false);
        EXPECT_EQ(order, nearestOrder) << kind;
        EXPECT_EQ(paths, nearest) << kind;
    }
}

TEST(OrderPathsByBands, JoinsClosedPathsWithACommonStart)
{
    const std::vector<ScanPath> in{square(3), dot(50, 50), square(1), square(2)};
    std::vector<ScanPath> paths = in;
    std::vector<int> order;
    OrderPathsByBands(paths, 5.0, order, 2, true, false);
    // The squares are joined by rising size, not input order: indices 2, 3 and 0 have sides 1, 2
    // and 3. The order still lists all four inputs although only two paths come back, so it cannot
    // be used to index the output.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 0, 1}));
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(paths[0].size(), 13u);
    ScanPath joined = square(1);
    for (double side : {2.0, 3.0}) {
        const ScanPath next = square(side);
        // The start shared with the previous square is left out, which gives 5 + 4 + 4 = 13
        // points.
        joined.insert(joined.end(), next.begin() + 1, next.end());
    }
    EXPECT_EQ(paths[0], joined);
    EXPECT_EQ(paths[1], dot(50, 50));

    // Open paths touching a closed one come first in their group and are
    // never joined.
    std::vector<ScanPath> mixed{square(2), {{0, 0}, {2, 2}}, square(1)};
    OrderPathsByBands(mixed, 5.0, order, 2, false, false);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[1].size(), 9u);
}

TEST(SortPathsByBoxes, HatchLinesRunTheSameWay)
{
    std::vector<ScanPath> paths;
    for (int i : {3, 0, 7, 5, 1, 8, 2, 6, 4, 9}) {
        const double x = 2.0 * i;
        // Odd lines run upward and even ones downward. The result runs downward throughout, as the
        // line at x = 0 was given, and not upward like the first line in the input, x = 6.
        paths.push_back(i % 2 ? ScanPath{{x, 0}, {x, 10}} : ScanPath{{x, 10}, {x, 0}});
    }
    SortPathsByBoxes(paths, true, 1.0);
    ASSERT_EQ(paths.size(), 10u);
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i].front(), (TPathPoint{2.0 * i, 10})) << i;
        EXPECT_EQ(paths[i].back(), (TPathPoint{2.0 * i, 0})) << i;
    }

    // Horizontal bands over horizontal lines: bottom to top, all one way.
    std::vector<ScanPath> rows;
    for (int i : {2, 0, 3, 1})
        rows.push_back(i % 2 ? ScanPath{{0, 3.0 * i}, {10, 3.0 * i}} : ScanPath{{10, 3.0 * i}, {0, 3.0 * i}});
    // The lines are 3 apart and the bands 1.5 high, so no two lines share a band and the result is
    // a plain sort by height.
    SortPathsByBoxes(rows, false, 1.5);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], (ScanPath{{10, 3.0 * i}, {0, 3.0 * i}})) << i;
}

TEST(SplitPathsAtCorners, Cases)
{
    struct Case
    {
        const char *name;
        std::vector<ScanPath> in, out;
    };
    // A split repeats the corner as the end of one piece and the start of the next. The gentle
    // bend turns by about 11 degrees and stays whole, while 90 and 180 degrees split. A
    // zero-length segment at the corner prevents the split, a single point comes back doubled, and
    // an empty path yields nothing.
    const std::vector<Case> cases{
        {"L", {{{0, 0}, {5, 0}, {5, 5}}}, {{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}}},
        {"straight", {{{0, 0}, {1, 1}, {2, 2}}}, {{{0, 0}, {1, 1}, {2, 2}}}},
        {"gentle bend", {{{0, 0}, {10, 0}, {20, 2}}}, {{{0, 0}, {10, 0}, {20, 2}}}},
        {"reversal", {{{0, 0}, {4, 0}, {1, 0}}}, {{{0, 0}, {4, 0}}, {{4, 0}, {1, 0}}}},
        {"two points", {{{0, 0}, {3, 4}}}, {{{0, 0}, {3, 4}}}},
        {"one point", {{{2, 2}}}, {{{2, 2}, {2, 2}}}},
        {"zero-length segment", {{{0, 0}, {5, 0}, {5, 0}, {5, 5}}}, {{{0, 0}, {5, 0}, {5, 0}, {5, 5}}}},
        {"empty", {{}}, {}},
        {"two corners",
         {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}},
         {{{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {2, 1}}, {{2, 1}, {0, 1}}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitPathsAtCorners(c.in), c.out) << c.name;
}

TEST(PathOrdering, LargeRandomLayoutsArePermutations)
{
    const std::vector<ScanPath> in = randomDots(100000, 114);
    {
        std::vector<ScanPath> paths = in;
        TPathPoint current{0, 0};
        std::vector<int> order;
        OrderPathsNearest(paths, current, order, true);
        expectPermutation(in, paths, order);
    }
    for (int kind : {0, 1, 2, 3}) {
        std::vector<ScanPath> paths = in;
        std::vector<int> order;
        OrderPathsByBands(paths, 5.0, order, kind, true, false);
        expectPermutation(in, paths, order);
    }
    {
        std::vector<ScanPath> paths = in;
        SortPathsByBoxes(paths, true, 5.0);
        ASSERT_EQ(paths.size(), in.size());
        std::vector<ScanPath> a = in, b = paths;
        // There is no order to check against, so both lists are brought to a common form. Dots run
        // toward larger x, so one that starts at its larger x was reversed and is turned back;
        // after sorting by start point, the lists must be equal if no path was lost, doubled or
        // altered.
        for (ScanPath &p : b)
            if (p.front().x > p.back().x)
                std::reverse(p.begin(), p.end());
        auto less = [](const ScanPath &l, const ScanPath &r) {
            return std::make_pair(l.front().x, l.front().y) < std::make_pair(r.front().x, r.front().y);
        };
        std::sort(a.begin(), a.end(), less);
        std::sort(b.begin(), b.end(), less);
        EXPECT_EQ(a, b);
    }
}

TEST(PathOrdering, DegenerateBandSizesStillFinish)
{
    const std::vector<ScanPath> in = randomDots(200, 3);
    // A band size of zero or below has no sensible bands, so only two things are required: the
    // calls return, and they keep the paths.
    for (double x : {0.0, -5.0}) {
        std::vector<ScanPath> paths = in;
        std::vector<int> order;
        OrderPathsByBands(paths, x, order, 0, true, false);
        expectPermutation(in, paths, order);
        std::vector<ScanPath> sorted = in;
        SortPathsByBoxes(sorted, false, x);
        EXPECT_EQ(sorted.size(), in.size());
    }
}
