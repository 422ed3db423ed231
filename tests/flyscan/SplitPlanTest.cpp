#include "flyscan/CDrillStore.h"
#include "flyscan/CSplitCurve.h"
#include "flyscan/TSplitPlan.h"
#include "tests/flyscan/DrillFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

struct Centre
{
    double x, y;
};

// A store of point drills in the given processing order (the order of
// adding), with the scanner size and speed of the job.
struct SplitStore
{
    explicit SplitStore(const std::vector<Centre> &centres, double size = 30, double speed = 150)
    {
        TFlyScanPara para;
        para.fScannerSizeX = size;
        para.fScannerSizeY = size;
        para.fFlyProcDesVel = speed;
        store.SetInitPara(para);
        for (const Centre &c : centres)
            store.AddEntry(makeDrill({{c.x, c.y, 0, 0, 0}}));
        store.vecOrder.resize(centres.size());
        std::iota(store.vecOrder.begin(), store.vecOrder.end(), 0);
        store.vecTimes.assign(centres.size(), 0.0f);
    }
    CDrillStore store;
};

TSplitWindow box(float minX, float minY, float maxX, float maxY)
{
    TSplitWindow w;
    w.fMinX = minX;
    w.fMinY = minY;
    w.fMaxX = maxX;
    w.fMaxY = maxY;
    return w;
}

// Three drills per window, 50 apart along x, window w's drills at 50 w + 0,
// 5 and 10; a window of one drill where single is set.
std::vector<Centre> rowOfWindows(int windows, int single = -1)
{
    std::vector<Centre> c;
    for (int w = 0; w < windows; ++w) {
        c.push_back({50.0 * w, 0});
        if (w == single)
            continue;
        c.push_back({50.0 * w + 5, 0});
        c.push_back({50.0 * w + 10, 0});
    }
    return c;
}

} // namespace

TEST(SplitPlan, WindowsGroupDrillsThatFitTheFieldAndWidenClosedLines)
{
    struct Win
    {
        int first, last;
        float minX, minY, maxX, maxY;
    };
    struct Case
    {
        const char *name;
        std::vector<Centre> centres;
        std::vector<Win> windows;
    } cases[] = {
        {"exactly the window size stays in one window", {{0, 0}, {30, 0}, {30, 30}}, {{0, 2, 0, 0, 30, 30}}},
        {"one drill", {{4, 5}}, {{0, 0, 4, 5, 4, 5}}},
        {"a vertical run is widened, the last window is not",
         {{0, 0}, {0, 10}, {0, 20}, {0, 40}, {0, 45}},
         {{0, 2, -1, 0, 1, 20}, {3, 4, 0, 40, 0, 45}}},
        {"a horizontal run is widened in y",
         {{0, 0}, {10, 0}, {50, 0}},
         {{0, 1, 0, -1, 10, 1}, {2, 2, 50, 0, 50, 0}}},
        {"a single closed drill is widened both ways",
         {{0, 0}, {100, 100}, {130, 100}},
         {{0, 0, -1, -1, 1, 1}, {1, 2, 100, 100, 130, 100}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplitStore s(c.centres);
        s.store.splitPlan.BuildWindows(s.store, 30.0f, 30.0f);
        const auto &got = s.store.splitPlan.windows;
        ASSERT_EQ(got.size(), c.windows.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].nFirst, c.windows[i].first);
            EXPECT_EQ(got[i].nLast, c.windows[i].last);
            EXPECT_FLOAT_EQ(got[i].fMinX, c.windows[i].minX);
            EXPECT_FLOAT_EQ(got[i].fMinY, c.windows[i].minY);
            EXPECT_FLOAT_EQ(got[i].fMaxX, c.windows[i].maxX);
            EXPECT_FLOAT_EQ(got[i].fMaxY, c.windows[i].maxY);
        }
    }
}

TEST(SplitPlan, EdgeCrossingsOfTheConnectingSegment)
{
    struct Case
    {
        const char *name;
        TSplitPoint p, c;
        float h, lo, hi;
        bool found;
        TSplitPoint at;
        float u;
    } cases[] = {
        {"a slanted segment", {0, 0}, {10, 10}, 5, 0, 10, true, {5, 5}, 0.5f},
        {"beyond the span", {0, 0}, {10, 10}, 5, 6, 10, false, {}, 0},
        {"beyond the segment", {0, 0}, {10, 10}, 11, 0, 20, false, {}, 0},
        {"span ends are inclusive", {0, 0}, {10, 10}, 5, 0, 5, true, {5, 5}, 0.5f},
        {"along the edge, P within the span", {2, 3}, {20, 3}, 3, 0, 10, true, {2, 3}, 0.0f},
        {"along the edge, only C within the span", {-5, 3}, {5, 3}, 3, 0, 10, true, {5, 3}, 1.0f},
        {"along the edge, neither end within", {-5, 3}, {15, 3}, 3, 0, 10, false, {}, 0},
        {"parallel but off the edge", {0, 3}, {5, 3.0005f}, 3.002f, 0, 10, false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSplitPoint at;
        float u = -1;
        ASSERT_EQ(TSplitPlan::SegmentEdgeCrossing(c.p, c.c, c.h, c.lo, c.hi, at, u), c.found);
        if (!c.found)
            continue;
        EXPECT_FLOAT_EQ(at.x, c.at.x);
        EXPECT_FLOAT_EQ(at.y, c.at.y);
        EXPECT_FLOAT_EQ(u, c.u);
    }

    // The bottom edge is tried before the top, the left before the right.
    TSplitPoint at;
    float u = 0;
    ASSERT_TRUE(TSplitPlan::SegmentBoxCrossing({5, 15}, {5, -5}, box(0, 0, 10, 10), at, u));
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    EXPECT_FLOAT_EQ(u, 0.75f);
    ASSERT_TRUE(TSplitPlan::SegmentBoxCrossing({15, 5}, {-5, 5}, box(0, 0, 10, 10), at, u));
    EXPECT_FLOAT_EQ(at.x, 0.0f);
    EXPECT_FALSE(TSplitPlan::SegmentBoxCrossing({20, 20}, {30, 30}, box(0, 0, 10, 10), at, u));
}

TEST(SplitPlan, PathPointsThroughCentresAndCrossings)
{
    struct Case
    {
        const char *name;
        std::vector<TSplitWindow> windows;
        std::vector<TSplitPoint> points;
        // Entry and exit index of every window.
        std::vector<std::pair<int, int>> indices;
    } cases[] = {
        {"a gap gives exit then entry",
         {box(0, 0, 10, 10), box(20, 0, 30, 10)},
         {{5, 5}, {10, 5}, {20, 5}, {25, 5}},
         {{0, 1}, {2, 3}}},
        {"overlapping boxes share the midpoint of exit and entry",
         {box(0, 0, 10, 10), box(8, 0, 18, 10), box(40, 0, 50, 10)},
         {{5, 5}, {9, 5}, {13, 5}, {18, 5}, {40, 5}, {45, 5}},
         {{0, 1}, {1, 3}, {4, 5}}},
        {"an entry within 0.01 of the exit is not appended",
         {box(0, 0, 10, 10), box(10.005f, 0, 20, 10), box(40, 0, 50, 10)},
         {{5, 5}, {10, 5}, {15.0025f, 5}, {20, 5}, {40, 5}, {45, 5}},
         {{0, 1}, {1, 3}, {4, 5}}},
        {"an entry 0.02 from the exit is appended",
         {box(0, 0, 10, 10), box(10.02f, 0, 20, 10)},
         {{5, 5}, {10, 5}, {10.02f, 5}, {15.01f, 5}},
         {{0, 1}, {2, 3}}},
        {"a segment along the last window's edge enters at its centre",
         {box(0, 0, 10, 20), box(20, 10, 30, 10)},
         {{5, 10}, {10, 10}, {25, 10}},
         {{0, 1}, {2, 2}}},
        {"one window is one point", {box(0, 0, 10, 10)}, {{5, 5}}, {{0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSplitPlan plan;
        plan.windows = c.windows;
        const bool built = plan.BuildPath();
        EXPECT_EQ(built, c.points.size() >= 4);
        EXPECT_EQ(bool(plan.curve), built);
        ASSERT_EQ(plan.pathPoints.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(plan.pathPoints[i].x, c.points[i].x, 1e-5) << i;
            EXPECT_NEAR(plan.pathPoints[i].y, c.points[i].y, 1e-5) << i;
        }
        for (size_t k = 0; k < c.windows.size(); ++k) {
            EXPECT_EQ(plan.windows[k].entry.nIndex, c.indices[k].first) << k;
            EXPECT_EQ(plan.windows[k].exit.nIndex, c.indices[k].second) << k;
            // The entry and exit points are the path points they name.
            const TSplitPoint &in = plan.pathPoints[size_t(plan.windows[k].entry.nIndex)];
            EXPECT_NEAR(plan.windows[k].entry.fCenterX, in.x, 0.011);
            const TSplitPoint &out = plan.pathPoints[size_t(plan.windows[k].exit.nIndex)];
            EXPECT_NEAR(plan.windows[k].exit.fCenterX, out.x, 0.011);
        }
    }
}

TEST(SplitPlan, CurvePassesThroughEveryPointAtItsCentripetalKnot)
{
    const std::vector<TSplitPoint> points = {{0, 0}, {10, 0}, {12, 7}, {30, 9}, {31, 40}};
    const CSplitCurve curve(points);
    double knot = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            knot += std::sqrt(std::hypot(double(points[i].x) - double(points[i - 1].x),
                                         double(points[i].y) - double(points[i - 1].y)));
        EXPECT_NEAR(curve.ParameterAt(i), knot, 1e-9) << i;
        const TSplitPoint p = curve.At(curve.ParameterAt(i));
        EXPECT_NEAR(p.x, points[i].x, 1e-6) << i;
        EXPECT_NEAR(p.y, points[i].y, 1e-6) << i;
    }
    EXPECT_NEAR(curve.MaxParameter(), knot, 1e-9);
    // Rounding past an end is taken at the end; a NaN parameter gives NaNs.
    EXPECT_FLOAT_EQ(curve.At(knot * (1 + 1e-15)).y, 40.0f);
    EXPECT_FLOAT_EQ(curve.At(-1e-12).x, 0.0f);
    EXPECT_TRUE(std::isnan(curve.At(std::numeric_limits<double>::quiet_NaN()).x));

    EXPECT_THROW(CSplitCurve({{0, 0}, {1, 0}, {2, 0}}), std::domain_error);
    EXPECT_THROW(CSplitCurve({{0, 0}, {1, 0}, {2, 0}, {0, 0}}), std::domain_error);
}

TEST(SplitPlan, PositionsFollowTheTimesAndLaterWindowsWaitForTheTravel)
{
    // Six windows; window 3 holds one drill.
    SplitStore s(rowOfWindows(6, 3));
    CDrillStore &store = s.store;
    const size_t n = store.vecEntries.size();
    ASSERT_EQ(n, 16u);
    // Uneven processing times: each drill after the first takes i ms.
    std::vector<float> times(n, 0.0f);
    for (size_t i = 1; i < n; ++i)
        times[i] = times[i - 1] + float(i);
    store.vecTimes = times;

    ASSERT_TRUE(store.PlanSplit());
    const TSplitPlan &plan = store.splitPlan;
    ASSERT_EQ(plan.windows.size(), 6u);
    ASSERT_EQ(plan.positions.size(), n);

    float shift = 0;
    for (size_t k = 0; k < plan.windows.size(); ++k) {
        const TSplitWindow &w = plan.windows[k];
        const double a = plan.curve->ParameterAt(size_t(w.entry.nIndex));
        const double b = plan.curve->ParameterAt(size_t(w.exit.nIndex));
        if (k > 0) {
            // The platform travels 40 (50 after the single-drill window) at 150 per second.
            const float gap = store.vecEntries[size_t(w.nFirst)].fCenterX -
                              store.vecEntries[size_t(plan.windows[k - 1].nLast)].fCenterX;
            shift += gap / 0.15f;
        }
        const float t1 = times[size_t(w.nFirst)], t2 = times[size_t(w.nLast)];
        for (int32_t i = w.nFirst; i <= w.nLast; ++i) {
            SCOPED_TRACE(i);
            const double s = i == w.nLast ? b : a + (times[size_t(i)] - t1) / (t2 - t1) * (b - a);
            const TSplitPoint expected = plan.curve->At(s);
            EXPECT_FLOAT_EQ(plan.positions[size_t(i)].x, expected.x);
            EXPECT_FLOAT_EQ(plan.positions[size_t(i)].y, expected.y);
            EXPECT_NEAR(store.vecTimes[size_t(i)], times[size_t(i)] + shift, 1e-3);
        }
    }
    // Along a straight row the positions advance with the drills; the last
    // window, a flat run on the path's line, is entered at its centre.
    for (size_t i = 1; i < n; ++i)
        EXPECT_GE(plan.positions[i].x, plan.positions[i - 1].x) << i;
    EXPECT_LT(plan.positions[12].x, plan.positions[13].x);
    EXPECT_FLOAT_EQ(plan.positions[13].x, 255.0f);
    EXPECT_FLOAT_EQ(plan.positions[15].x, 255.0f);
    // The single drill at 150 sits at its window's exit on the widened box.
    EXPECT_FLOAT_EQ(plan.positions[9].x, 151.0f);
    EXPECT_FLOAT_EQ(plan.positions[9].y, 0.0f);
    EXPECT_NEAR(store.vecTimes[9], times[9] + 3 * 40 / 0.15f, 1e-2);
}

TEST(SplitPlan, EqualTimesInAWindowGiveFinitePositions)
{
    SplitStore s(rowOfWindows(4));
    ASSERT_TRUE(s.store.PlanSplit());
    for (const TSplitPoint &p : s.store.splitPlan.positions) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
    // All but the last drill of a window wait at its entry.
    const TSplitPlan &plan = s.store.splitPlan;
    const TSplitPoint entry = plan.curve->At(plan.curve->ParameterAt(size_t(plan.windows[1].entry.nIndex)));
    EXPECT_FLOAT_EQ(plan.positions[3].x, entry.x);
    EXPECT_FLOAT_EQ(plan.positions[4].x, entry.x);
}

TEST(SplitPlan, CheckAllowsTheFullScannerSizeAndNothingMore)
{
    struct Case
    {
        const char *name;
        float x, y;
        bool passes;
    } cases[] = {
        {"on the drill", 0, 0, true},
        {"exactly the size in x", 30, 0, true},
        {"exactly the size in both", -30, 30, true},
        {"0.001 more in x", 30.001f, 0, false},
        {"0.001 more in y", 0, -30.001f, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, false},
        {"infinite", 0, std::numeric_limits<float>::infinity(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplitStore s({{0, 0}, {100, 100}});
        s.store.splitPlan.positions = {{c.x, c.y}, {100, 100}};
        EXPECT_EQ(s.store.CheckSplitPlan(), c.passes);
    }
    SplitStore s({{0, 0}, {100, 100}});
    s.store.splitPlan.positions = {{0, 0}};
    EXPECT_FALSE(s.store.CheckSplitPlan());
}

TEST(SplitPlan, PlanningFailsWithoutThrowingOnJobsItCannotSplit)
{
    struct Case
    {
        const char *name;
        std::vector<Centre> centres;
        double size, speed;
    } cases[] = {
        {"one field", {{0, 0}, {5, 5}, {10, 0}}, 30, 150},
        {"two windows", {{0, 0}, {100, 0}}, 30, 150},
        {"no drills", {}, 30, 150},
        // Single drills in windows widened to 2 x 2: the exit lies 1 from
        // each drill, beyond a field of 0.5.
        {"positions beyond a tiny field", rowOfWindows(5, -1), 0.5, 150},
        {"no speed", rowOfWindows(5), 30, 0},
        {"speed not a number", rowOfWindows(5), 30, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplitStore s(c.centres, c.size, c.speed);
        bool planned = true;
        EXPECT_NO_THROW(planned = s.store.PlanSplit());
        EXPECT_FALSE(planned);
    }
}

TEST(SplitPlan, ReplanningReplacesTheCurveAndResetOrderKeepsPositions)
{
    SplitStore s(rowOfWindows(5));
    ASSERT_TRUE(s.store.PlanSplit());
    const std::weak_ptr<CSplitCurve> first = s.store.splitPlan.curve;
    ASSERT_TRUE(s.store.PlanSplit());
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(s.store.splitPlan.positions.size(), 15u);
    s.store.ResetOrder();
    EXPECT_TRUE(s.store.splitPlan.windows.empty());
    EXPECT_EQ(s.store.splitPlan.positions.size(), 15u);
    EXPECT_TRUE(s.store.splitPlan.curve);
}
