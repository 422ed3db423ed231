#include "flyscan/CDrillStore.h"
#include "flyscan/LinKernighanTour.h"
#include "tests/flyscan/DrillFixtures.h"
#include "tests/flyscan/ProtelDrillTape.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

shared_ptr<CDrill> dot(double x, double y)
{
    return makeDrill({{x, y, 0, 0, 0}});
}

// A store with one point drill per centre and the given block size.
struct Store
{
    explicit Store(const std::vector<std::pair<double, double>> &centres, double block = 1000)
    {
        TFlyScanPara para;
        para.fBlockSizeX = block;
        para.fBlockSizeY = block;
        store.SetInitPara(para);
        for (const auto &c : centres)
            store.AddEntry(dot(c.first, c.second));
    }
    const std::vector<int32_t> &order(double x = 0, double y = 0, double ratio = 1)
    {
        testing::internal::CaptureStdout();
        store.OrderDrills(x, y, ratio);
        testing::internal::GetCapturedStdout();
        return store.vecOrder;
    }
    CDrillStore store;
};

bool isPermutation(std::vector<int32_t> order, int32_t n)
{
    std::sort(order.begin(), order.end());
    for (int32_t i = 0; i < n; ++i)
        if (int32_t(order.size()) != n || order[size_t(i)] != i)
            return false;
    return true;
}

double pathWeight(const std::vector<std::pair<double, double>> &c, const std::vector<int32_t> &order, double ratio = 1)
{
    double sum = 0;
    for (size_t i = 1; i < order.size(); ++i)
        sum += CDrillStore::CentreDistance(c[size_t(order[i - 1])].first, c[size_t(order[i - 1])].second,
                                           c[size_t(order[i])].first, c[size_t(order[i])].second, ratio);
    return sum;
}

std::vector<std::pair<double, double>> randomCentres(int n, uint32_t seed, double side)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0, side);
    std::vector<std::pair<double, double>> c;
    for (int i = 0; i < n; ++i)
        c.emplace_back(d(rng), d(rng));
    return c;
}

} // namespace

TEST(DrillOrdering, CentreDistanceScalesOnlyXAndRoundsToHundredThousandths)
{
    struct Case
    {
        double ax, ay, bx, by, ratio;
        int32_t weight;
    } cases[] = {
        {0, 0, 3, 4, 1, 500000},
        {0, 0, 1, 0, 0.95, 95000},           // 0.949999988 narrowed
        {0, 0, 0, 1, 0.95, 100000},          // y is never scaled
        {0, 0, 0.000004, 0, 1, 0},           // 0.4 + 0.5 truncated
        {0, 0, 0.000005, 0, 1, 1},
        {0, 0, 1e9, 0, 1, 2147483647},       // beyond 32 bits: as far as it gets
        {0, 0, std::nan(""), 0, 1, 2147483647},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CDrillStore::CentreDistance(c.ax, c.ay, c.bx, c.by, c.ratio), c.weight) << c.bx << ' ' << c.by;
}

TEST(DrillOrdering, SmallCellsTable)
{
    // Empty store, one drill, two at equal distance (first added first), two
    // with the second nearer.
    EXPECT_TRUE(Store({}).order().empty());
    EXPECT_EQ(Store({{7, 7}}).order(), (std::vector<int32_t>{0}));
    EXPECT_EQ(Store({{0, 5}, {5, 0}}).order(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Store({{9, 9}, {1, 1}}).order(), (std::vector<int32_t>{1, 0}));

    // Three to five drills: the nearest-neighbour path from the nearest drill
    // to the farthest.
    EXPECT_EQ(Store({{10, 0}, {1, 0}, {5, 0}}).order(), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(Store({{30, 0}, {2, 0}, {10, 1}, {4, 1}, {20, 0}}).order(), (std::vector<int32_t>{1, 3, 2, 4, 0}));
    // Nearest-neighbour ties take the lowest position; the end drill waits.
    EXPECT_EQ(Store({{50, 50}, {1, 0}, {3, 0}, {1, 2}}).order(), (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST(DrillOrdering, LargerCellsGoThroughTheTourFromNearestToFarthest)
{
    for (int n : {6, 9, 40, 300}) {
        SCOPED_TRACE(n);
        const auto c = randomCentres(n, uint32_t(n), 200);
        Store s(c);
        std::srand(3);
        const std::vector<int32_t> order = s.order(-10, -10);
        ASSERT_TRUE(isPermutation(order, n));
        ASSERT_EQ(s.store.vecCells.size(), 1u);
        const TDrillCell &cell = s.store.vecCells[0];
        EXPECT_EQ(cell.nExitMode, 0);
        EXPECT_EQ(cell.nTourPairs, int64_t(n) * (n - 1) / 2);
        // Start: nearest to the start position; end: farthest from it.
        std::vector<double> d;
        for (const auto &p : c)
            d.push_back(std::hypot(p.first + 10, p.second + 10));
        EXPECT_EQ(order.front(), int32_t(std::min_element(d.begin(), d.end()) - d.begin()));
        EXPECT_EQ(order.back(), int32_t(std::max_element(d.begin(), d.end()) - d.begin()));
        EXPECT_EQ(cell.nStartPos, order.front());
        EXPECT_EQ(cell.nEndPos, order.back());
    }
}

TEST(DrillOrdering, GridOfCellsIsStoredColumnByColumnInASerpentine)
{
    // One drill per block of a 3 x 3 grid.
    std::vector<std::pair<double, double>> c;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            c.emplace_back(col * 10.0, row * 10.0);
    Store s(c, 10);
    const std::vector<int32_t> order = s.order();
    EXPECT_EQ(s.store.nColumns, 3);
    EXPECT_EQ(s.store.nRows, 3);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 5, 4, 3, 6, 7, 8}));
    // Runs of three cells: run 1 (odd) marks its last non-empty cell after
    // the first, run 2 (even) its first, run 3 its last.
    std::vector<int32_t> modes;
    for (const TDrillCell &cell : s.store.vecCells)
        modes.push_back(cell.nExitMode);
    EXPECT_EQ(modes, (std::vector<int32_t>{0, 0, 1, 2, 0, 0, 0, 0, 1}));
}

TEST(DrillOrdering, WideBoxGetsThreeColumnsAndOneExitModeOnTheLastColumn)
{
    // A 600 x 100 box with 255 blocks.
    std::vector<std::pair<double, double>> c{{0, 0}, {100, 100}, {300, 50}, {400, 10}, {600, 100}, {590, 0},
                                             {595, 50}, {550, 20}};
    Store s(c, 255);
    const std::vector<int32_t> order = s.order();
    ASSERT_TRUE(isPermutation(order, int32_t(c.size())));
    EXPECT_EQ(s.store.nColumns, 3);
    EXPECT_EQ(s.store.nRows, 1);
    ASSERT_EQ(s.store.vecCells.size(), 3u);
    EXPECT_EQ(s.store.vecCells[0].nExitMode, 0);
    EXPECT_EQ(s.store.vecCells[1].nExitMode, 0);
    EXPECT_EQ(s.store.vecCells[2].nExitMode, 1);
    // Exit mode 1 ends on the largest y * 100 + x * 900 among the others.
    EXPECT_EQ(order.back(), 4);
}

TEST(DrillOrdering, RatioBelowOneMakesXNeighboursNearer)
{
    std::vector<std::pair<double, double>> c;
    // Five rows of five: a serpentine along x ends in the far corner.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            c.emplace_back(x, y);
    Store s(c);
    std::srand(1);
    const std::vector<int32_t> order = s.order(-0.1, -0.1, 0.95);
    ASSERT_TRUE(isPermutation(order, 25));
    EXPECT_EQ(order.front(), 0);
    EXPECT_EQ(order[1], 1); // along x first
    EXPECT_EQ(order.back(), 24);
    EXPECT_EQ(pathWeight(c, order, 0.95), 20 * 95000.0 + 4 * 100000.0);

    Store three({{1, 0}, {0, 1}, {5, 5}});
    EXPECT_EQ(three.order(0, 0, 0.95).front(), 0);
}

TEST(DrillOrdering, AFailedTourLeavesItsCellOutAndTheNextStartsFromItsEnd)
{
    // Column 0: six drills, the farthest from the start at (100, 100);
    // column 1: three drills; (270, 150) is nearest to (100, 100), (260, 0)
    // to the start.
    std::vector<std::pair<double, double>> c{{0, 0},    {10, 0},    {0, 10},   {20, 20}, {50, 60},
                                             {100, 100}, {260, 0}, {270, 150}, {400, 50}};
    Store s(c, 255);
    SetLkAllocationHook([](size_t) { return true; });
    testing::internal::CaptureStderr();
    const std::vector<int32_t> order = s.order(-1, -1);
    const std::string err = testing::internal::GetCapturedStderr();
    SetLkAllocationHook(nullptr);
    EXPECT_NE(err.find("Out of memory. Asked for "), std::string::npos);
    EXPECT_EQ(order, (std::vector<int32_t>{7, 6, 8}));
}

TEST(DrillOrdering, OrientationChangesTheCallersDrills)
{
    TFlyScanPara para;
    para.fBlockSizeX = 1000;
    para.fBlockSizeY = 1000;
    CDrillStore store;
    store.SetInitPara(para);
    // An open drill ending at (10, 0) is taken first from the start.
    shared_ptr<CDrill> open = makeDrill({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}});
    // A closed 10 x 10 square: it starts at the vertex nearest to (10, 0).
    shared_ptr<CDrill> square =
        makeDrill({{30, 30, 0, 0, 0}, {20, 30, 0, 0, 0}, {20, 20, 0, 0, 0}, {30, 20, 0, 0, 0}, {30, 30, 0, 0, 0}});
    // A closed 5 x 5 square keeps its start.
    shared_ptr<CDrill> small =
        makeDrill({{45, 45, 0, 0, 0}, {40, 45, 0, 0, 0}, {40, 40, 0, 0, 0}, {45, 40, 0, 0, 0}, {45, 45, 0, 0, 0}});
    // Open drills whose first vertex is farther (reversed) and equally far (kept).
    shared_ptr<CDrill> far = makeDrill({{100, 0, 0, 0, 0}, {60, 40, 0, 0, 0}});
    shared_ptr<CDrill> tie = makeDrill({{130, 40, 0, 0, 0}, {130, -40, 0, 0, 0}});
    for (const auto &d : {open, square, small, far, tie})
        store.AddEntry(d);
    testing::internal::CaptureStdout();
    store.OrderDrills(-1, 0, 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(store.vecOrder, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(open->vertices.front()->x, 0);
    EXPECT_EQ(square->vertices.front()->x, 20);
    EXPECT_EQ(square->vertices.front()->y, 20);
    EXPECT_TRUE(square->IsClosed());
    EXPECT_EQ(small->vertices.front()->x, 45);
    EXPECT_EQ(small->vertices.front()->y, 45);
    EXPECT_EQ(far->vertices.front()->x, 60);
    // After the reversal the previous end is (100, 0), as far from both ends.
    EXPECT_EQ(far->vertices.back()->x, 100);
    EXPECT_EQ(tie->vertices.front()->y, 40);
}

TEST(DrillOrdering, LargeCellsUseNearestPairsAndStayCloseToAllPairs)
{
    // 400 drills in one cell lie above the default limit: nearest pairs.
    const auto c = randomCentres(400, 77, 100);
    Store exact(c);
    exact.store.nExactPairLimit = 400;
    std::srand(5);
    const std::vector<int32_t> all = exact.order();
    EXPECT_EQ(exact.store.vecCells[0].nTourPairs, 400 * 399 / 2);
    Store sparse(c);
    std::srand(5);
    const std::vector<int32_t> near = sparse.order();
    ASSERT_TRUE(isPermutation(near, 400));
    EXPECT_EQ(near.front(), all.front());
    EXPECT_EQ(near.back(), all.back());
    EXPECT_LE(sparse.store.vecCells[0].nTourPairs, 17 * 400);
    EXPECT_LE(pathWeight(c, near), pathWeight(c, all) * 1.005) << pathWeight(c, near) / pathWeight(c, all);
}

TEST(DrillOrdering, CoincidentDrillsInALargeCellKeepShortNeighbourLists)
{
    // Each of 3 000 equal centres could be the nearest of thousands, and the
    // tour scans a drill's whole list at each step.
    std::vector<std::pair<double, double>> c(3000, {5.0, 5.0});
    c.emplace_back(100.0, 100.0);
    Store s(c);
    s.store.nExactPairLimit = 50;
    std::srand(8);
    const std::vector<int32_t> order = s.order();
    ASSERT_TRUE(isPermutation(order, int32_t(c.size())));
    EXPECT_EQ(order.back(), 3000);
    EXPECT_LE(s.store.vecCells[0].nMaxDrillPairs, 2 * CDrillStore::kCandidateNeighbours);
}

TEST(DrillOrdering, FiftyThousandDrillsInOneCell)
{
    const int n = 50000;
    const auto c = randomCentres(n, 9, 255);
    Store s(c);
    // The pairs are the point here; the kicks would take seconds.
    s.store.fTourKickWorkPerPoint = 0;
    std::srand(2);
    const std::vector<int32_t> order = s.order();
    ASSERT_TRUE(isPermutation(order, n));
    EXPECT_LE(s.store.vecCells[0].nTourPairs, int64_t(17) * n);
    EXPECT_GT(s.store.vecCells[0].nTourPairs, int64_t(8) * n);
}

TEST(DrillOrdering, UnusableBlockSizesStillGiveAnOrder)
{
    const auto c = randomCentres(60, 4, 600);
    for (double block : {0.0, -5.0, std::nan(""), 1e-9, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(block);
        Store s(c, block);
        const std::vector<int32_t> order = s.order();
        EXPECT_TRUE(isPermutation(order, 60));
        EXPECT_LE(s.store.nColumns, CDrillStore::kMaxGridLines);
        EXPECT_LE(s.store.nRows, CDrillStore::kMaxGridLines);
        if (!(block > 0) || std::isinf(block)) {
            EXPECT_EQ(s.store.nColumns, 1);
            EXPECT_EQ(s.store.nRows, 1);
        }
    }
}

TEST(DrillOrdering, ResetOrderEmptiesOrderCellsTimesAndSplitWindows)
{
    Store s({{0, 0}, {1, 1}, {2, 2}});
    s.order();
    s.store.vecTimes.assign(3, 1.0f);
    s.store.splitPlan.windows.resize(2);
    s.store.splitPlan.positions.resize(3);
    s.store.ResetOrder();
    EXPECT_TRUE(s.store.vecOrder.empty());
    EXPECT_TRUE(s.store.vecCells.empty());
    EXPECT_TRUE(s.store.vecTimes.empty());
    EXPECT_TRUE(s.store.splitPlan.windows.empty());
    // The positions stay until the next split or path-fill planning refills them.
    EXPECT_EQ(s.store.splitPlan.positions.size(), 3u);
    EXPECT_EQ(s.store.vecEntries.size(), 3u);
}

TEST(DrillOrdering, CoincidentDrillsAreOnePointOfTheTourAndFollowEachOther)
{
    // Every drill once; drills on one centre one after the other, in the
    // order they were added, but the start drill leads its centre and the end
    // drill closes its own; the tour sees each centre once.
    struct Case
    {
        const char *name;
        std::vector<std::pair<double, double>> centres;
        int32_t first, last;  // expected start and end drill
        int64_t tourPairs;    // -1: not checked
    };
    std::vector<Case> cases;
    {
        // 30 centres four times over, shuffled: all pairs of 30 points.
        auto c = randomCentres(30, 21, 100);
        std::vector<std::pair<double, double>> copies;
        for (int k = 0; k < 4; ++k)
            copies.insert(copies.end(), c.begin(), c.end());
        std::mt19937 rng(4);
        std::shuffle(copies.begin(), copies.end(), rng);
        cases.push_back({"copies", copies, -1, -1, 30 * 29 / 2});
    }
    {
        // 500 centres three times over: a large cell of 500 points.
        auto c = randomCentres(500, 22, 200);
        std::vector<std::pair<double, double>> copies;
        for (int k = 0; k < 3; ++k)
            copies.insert(copies.end(), c.begin(), c.end());
        cases.push_back({"large cell", copies, -1, -1, -1});
    }
    // The nearest centre (1, 1) and the farthest (90, 90) three times each.
    cases.push_back({"start and end among copies",
                     {{90, 90}, {1, 1}, {30, 40}, {1, 1}, {90, 90}, {50, 20}, {1, 1}, {60, 70}, {90, 90}, {10, 80}},
                     1, 8, 6 * 5 / 2});
    // All on one centre: the start drill first, the end drill (the last
    // added of the farthest) last, a point of its own.
    cases.push_back({"one centre", std::vector<std::pair<double, double>>(9, {5.0, 5.0}), 0, 8, -1});
    // A thousandth of a millimetre apart is not the same centre.
    cases.push_back({"near but apart",
                     {{10, 10}, {10.001, 10}, {10, 10.001}, {40, 40}, {40.001, 40}, {70, 20}, {70, 20.001}, {5, 60}},
                     -1, -1, 8 * 7 / 2});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = int32_t(c.centres.size());
        Store s(c.centres);
        std::srand(6);
        const std::vector<int32_t> order = s.order(-1, -1);
        ASSERT_TRUE(isPermutation(order, n));
        ASSERT_EQ(s.store.vecCells.size(), 1u);
        const TDrillCell &cell = s.store.vecCells[0];
        EXPECT_EQ(order.front(), cell.nStartPos);
        if (c.first >= 0) {
            EXPECT_EQ(order.front(), c.first);
        }
        if (c.last >= 0) {
            EXPECT_EQ(order.back(), c.last);
        }
        if (c.tourPairs >= 0) {
            EXPECT_EQ(cell.nTourPairs, c.tourPairs);
        }
        // Runs of one centre: together, and in entries order but for the
        // start drill at the head of its run and the end drill at the tail.
        std::map<std::pair<double, double>, int> runs;
        for (size_t i = 0; i < order.size(); ++i) {
            const auto at = c.centres[size_t(order[i])];
            if (i == 0 || c.centres[size_t(order[i - 1])] != at) {
                ++runs[at];
            } else if (order[i] != order.back() && order[i - 1] != order.front()) {
                EXPECT_LT(order[i - 1], order[i]) << i;
            }
        }
        for (const auto &r : runs) {
            // The end drill on the start drill's centre makes a second run.
            const bool endOnStart = r.first == c.centres[size_t(order.front())]
                                    && c.centres[size_t(order.front())] == c.centres[size_t(order.back())];
            EXPECT_LE(r.second, endOnStart ? 2 : 1) << r.first.first << ' ' << r.first.second;
        }
    }
}

TEST(DrillOrdering, OddGridsComeOutAsASerpentine)
{
    // From a corner to the opposite one a k x k grid of odd k has a path of
    // unit steps and none shorter: the tour must find one, with all pairs
    // (15 x 15) and with nearest pairs (19 x 19).
    for (int k : {15, 19}) {
        SCOPED_TRACE(k);
        std::vector<std::pair<double, double>> c;
        for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x)
                c.emplace_back(x, y);
        Store s(c);
        std::srand(4);
        const std::vector<int32_t> order = s.order(-1, -1);
        ASSERT_TRUE(isPermutation(order, k * k));
        EXPECT_EQ(order.front(), 0);
        EXPECT_EQ(order.back(), k * k - 1);
        EXPECT_EQ(pathWeight(c, order), (k * k - 1) * 100000.0);
    }
}

namespace {

// The path the ordering starts a cell's tour from: from the start drill the
// nearest drill left (lowest position among equals), the end drill last.
double nearestNeighbourWeight(const std::vector<std::pair<double, double>> &c, const TDrillCell &cell)
{
    const std::vector<TDrillEntry> &e = cell.vecEntries;
    const auto centre = [&](size_t i) { return c[size_t(e[i].nIndex)]; };
    const auto w = [&](size_t a, size_t b) {
        return double(CDrillStore::CentreDistance(centre(a).first, centre(a).second, centre(b).first,
                                                  centre(b).second, 1.0));
    };
    std::vector<char> left(e.size(), 1);
    size_t last = size_t(cell.nStartPos);
    left[last] = 0;
    left[size_t(cell.nEndPos)] = 0;
    double sum = 0;
    for (size_t step = 2; step < e.size(); ++step) {
        size_t best = e.size();
        for (size_t i = 0; i < e.size(); ++i)
            if (left[i] && (best == e.size() || w(last, i) < w(last, best)))
                best = i;
        sum += w(last, best);
        left[best] = 0;
        last = best;
    }
    return sum + w(last, size_t(cell.nEndPos));
}

} // namespace

TEST(DrillOrdering, EveryCellTourRunsFromItsStartToItsEndAndIsNoLongerThanItsNearestNeighbourPath)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<double, double>> centres;
        double block;
    };
    std::vector<Case> cases;
    cases.push_back({"all pairs", randomCentres(200, 31, 100), 1000});
    cases.push_back({"nearest pairs", randomCentres(900, 32, 200), 1000});
    {
        // Clusters far apart, each centre drilled twice.
        std::mt19937 rng(33);
        std::normal_distribution<double> spread(0, 1.5);
        std::vector<std::pair<double, double>> c;
        for (int k = 0; k < 12; ++k)
            for (int i = 0; i < 40; ++i) {
                const std::pair<double, double> at(20 + 37 * (k % 4) + spread(rng), 20 + 61 * (k / 4) + spread(rng));
                c.push_back(at);
                c.push_back(at);
            }
        std::shuffle(c.begin(), c.end(), rng);
        cases.push_back({"clusters of copies", c, 1000});
    }
    {
        // Rows of pins at 2.54 mm and vias between them: many equal lengths.
        std::vector<std::pair<double, double>> c;
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 30; ++i)
                c.emplace_back(10 + 2.54 * i, 10 + 7.62 * r);
        const auto vias = randomCentres(120, 34, 120);
        c.insert(c.end(), vias.begin(), vias.end());
        cases.push_back({"pin rows", c, 1000});
    }
    // Nine blocks of about 170 drills, some of them nearest pairs.
    cases.push_back({"blocks", randomCentres(1500, 35, 600), 255});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Store s(c.centres, c.block);
        std::srand(11);
        const std::vector<int32_t> order = s.order();
        ASSERT_TRUE(isPermutation(order, int32_t(c.centres.size())));
        size_t at = 0;
        for (const TDrillCell &cell : s.store.vecCells) {
            const std::vector<int32_t> &co = cell.vecOrder;
            ASSERT_EQ(co.size(), cell.vecEntries.size());
            ASSERT_TRUE(std::equal(co.begin(), co.end(), order.begin() + long(at)));
            at += co.size();
            if (co.size() < 3)
                continue;
            EXPECT_EQ(co.front(), cell.vecEntries[size_t(cell.nStartPos)].nIndex);
            EXPECT_EQ(co.back(), cell.vecEntries[size_t(cell.nEndPos)].nIndex);
            EXPECT_LE(pathWeight(c.centres, co), nearestNeighbourWeight(c.centres, cell)) << co.size();
        }
        EXPECT_EQ(at, order.size());
    }
}

TEST(DrillOrdering, ProtelBoardIsNoLongerThanThePreviousRelease)
{
    // The 427 holes of the shared Protel board in one block from (0, 0): the
    // previous release drilled them in 1554.8 mm.
    VARNOK_REQUIRE_SHARED();
    std::vector<double> x, y;
    ASSERT_TRUE(DrillFixtures::readProtelDrillTape(VarnokTest::sharedDir().toStdString()
                                                       + DrillFixtures::protelDrillFile(),
                                                   x, y));
    ASSERT_EQ(x.size(), 427u);
    std::vector<std::pair<double, double>> c;
    for (size_t i = 0; i < x.size(); ++i)
        c.emplace_back(x[i], y[i]);
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Store s(c, 255);
        std::srand(seed);
        const std::vector<int32_t> order = s.order();
        ASSERT_TRUE(isPermutation(order, 427));
        const double mm =
            (CDrillStore::CentreDistance(0, 0, c[size_t(order[0])].first, c[size_t(order[0])].second, 1.0)
             + pathWeight(c, order))
            / 100000;
        EXPECT_LE(mm, 1554.8);
    }
}
