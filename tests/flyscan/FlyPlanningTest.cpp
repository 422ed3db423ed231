// The planners of work modes 1, 2 and 11 through the implementation object and
// through the facade's Prepare, without a card: planning sends nothing.

#include "DrillFixtures.h"
#include "FlyMessageBoxes.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/COrvFlyScan2D.h"
#include "flyscan/CSplitCurve.h"
#include "flyscan/FlyScan2D.h"
#include "flyscan/IFOV3Profiler.h"
#include "flyscan/ICadDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

std::string errorText(CErrInfoStack &errors)
{
    std::string text;
    errors.GetErrString(text);
    return text;
}

shared_ptr<CDrill> line(double x1, double y1, double x2, double y2)
{
    return makeDrill({{x1, y1, 0, 0, 0}, {x2, y2, 0, 0, 0}});
}

// The job's record: one layer with plain speeds and delays.
TFlyPara jobPara(int mode)
{
    // Speeds are in mm/s and delays in microseconds: the jump delay of 100 appears as 1e-4 s in
    // the drill time test, whose sums change with these values.
    TFlyPara para;
    para.FlyScanPara.nWorkMode = mode;
    TLayerPara &layer = para.LayersPara.Layers[0];
    layer.fJumpSpeed = 1000;
    layer.fMarkSpeed = 100;
    layer.nJumpDelay = 100;
    layer.nMarkDelay = 50;
    return para;
}

// The implementation object with drills in a processing order of our own.
struct Planner
{
    // Skips the facade and its ordering, so a test knows which drill has which place in the plan.
    explicit Planner(const TFlyPara &para) { fly.SetInitPara(para); }
    void add(const std::vector<shared_ptr<CDrill>> &drills)
    {
        for (const auto &d : drills)
            fly.drillStore.AddEntry(d);
        // Processing order equals the order of adding. It is sized from this call's drills alone,
        // so add() is meant to be called once per planner.
        fly.drillStore.vecOrder.resize(drills.size());
        std::iota(fly.drillStore.vecOrder.begin(), fly.drillStore.vecOrder.end(), 0);
    }
    FlyScan2D fly;
    CErrInfoStack errors;
};

// Tells the drawn shapes apart by form and colour: closed polylines in 0xFF00FF are counted as
// windows, and the last open one in 0xFFFF is kept as the path through the positions.
struct RecordingDraw : ICadDraw
{
    void DrawPoint(const double *) override { ++points; }
    void DrawLine(const double *, const double *, int) override {}
    void DrawPolyline(const std::vector<std::array<double, 2>> &p, bool closed, int colour) override
    {
        if (closed && colour == 0xFF00FF)
            ++windows;
        if (!closed && colour == 0xFFFF)
            path = p;
    }
    void DrawDrill(const shared_ptr<CDrill> &) override {}
    void DrawText(const char *t, double, double, int) override { text = t; }
    int points = 0;
    int windows = 0;
    std::vector<std::array<double, 2>> path;
    std::string text;
};

} // namespace

// The first drill in the order, d1, gets time 0 and does not move the position. The jump to d0 is
// therefore 10 mm from the origin, not measured from d1's end at (30, 10).
TEST(FlyPlanning, DrillTimesAddEachEstimateAlongTheOrderFromTheOrigin)
{
    Planner p(jobPara(1));
    auto program = makeDrill({{60, 0, 0, 0, 0}, {62, 0, 0, 0, 0}});
    program->bUseProgram = 1;
    program->pProgram = shared_ptr<CDrillProgram>(new CDrillProgram);
    program->pProgram->AddCommand(8);
    program->pProgram->AddCommand(1, 5, 0);
    program->pProgram->AddCommand(9);
    // Added as d0 .. d4, processed as d1, d0, d2, d3 (no vertices), d4.
    p.add({line(10, 0, 20, 0), line(30, 0, 30, 10), line(40, 10, 50, 10), makeDrill({}), program});
    // Replaces the order set by add(), so that order and storage index differ and a mix-up of the
    // two shows.
    p.fly.drillStore.vecOrder = {1, 0, 2, 3, 4};
    EXPECT_EQ(p.fly.EstimateDrillTimes(p.fly.drillStore), 5);

    // Jump from (0, 0) to d0, its delay, laser on, 10 mm mark, laser off and delay.
    const double tail = 1e-4 + 1e-5 + 0.1 + 1e-5 + 5e-5;
    // 10 mm at 1000 mm/s is 0.01 s, and with the 0.10017 s of the tail this makes 0.11017 s. The
    // next jump, from (20, 0) to (40, 10), is 22.36 mm.
    const double t0 = 10.0 / 1000 + tail;
    const double t2 = std::hypot(20.0, 10.0) / 1000 + tail;
    // The program drill starts from d2's end.
    p.fly.fLastX = 50;
    // d3 has no vertices and leaves the position alone, so the program drill's jump starts at (50,
    // 10). Setting this by hand is harmless to the result, which is already stored.
    p.fly.fLastY = 10;
    double t4 = 0;
    // The expected time comes from the same estimator the planner uses. The test thus checks how
    // the times are added up, not the program's own duration.
    ASSERT_TRUE(p.fly.FlyProgramDrill(*program, p.fly.LayerOf(*program), &t4));
    EXPECT_GT(t4, 0);

    // Indexed by the order of adding, not of processing. Each value is the running sum up to and
    // including that drill, so the empty d3 repeats d2's.
    const std::vector<float> &times = p.fly.drillStore.vecTimes;
    ASSERT_EQ(times.size(), 5u);
    EXPECT_EQ(times[1], 0.0f);
    EXPECT_FLOAT_EQ(times[0], float(t0));
    EXPECT_FLOAT_EQ(times[2], float(t0 + t2));
    EXPECT_FLOAT_EQ(times[3], float(t0 + t2));
    EXPECT_FLOAT_EQ(times[4], float(t0 + t2 + t4));
}

TEST(FlyPlanning, SplitModeThroughPrepareDrawsItsWindowsAndPositions)
{
    COrvFlyScan2D facade;
    TFlyPara para = jobPara(1);
    facade.SetInitPara(para);
    // Six groups of three short lines, 60 apart: six windows of the 30 mm field.
    for (int w = 0; w < 6; ++w)
        for (int k = 0; k < 3; ++k)
            facade.AddDrill(line(60.0 * w + 5 * k, 0, 60.0 * w + 5 * k + 1, 2));
    CErrInfoStack errors;
    ASSERT_EQ(facade.Prepare(errors), 1);
    EXPECT_TRUE(errors.Entries().empty());
    const CDrillStore &store = facade.Impl()->drillStore;
    EXPECT_EQ(store.splitPlan.windows.size(), 6u);
    // One position for each of the 6 x 3 drills.
    ASSERT_EQ(store.splitPlan.positions.size(), 18u);
    EXPECT_TRUE(store.CheckSplitPlan());

    RecordingDraw draw;
    facade.ShowPathPlanResult(&draw);
    EXPECT_EQ(draw.windows, 6);
    ASSERT_EQ(draw.path.size(), 18u);
    EXPECT_EQ(draw.path[5][0], double(store.splitPlan.positions[5].x));
    // The platform curve runs from the first window's centre to the last's.
    const double length = facade.Impl()->PlatformPathLength();
    // Six window centres 60 apart give five gaps, 300 in all. The margin is wider above than below
    // because a smooth curve through them can be longer than the straight distance.
    EXPECT_GT(length, 5 * 60 - 1);
    EXPECT_LT(length, 5 * 60 + 20);
    EXPECT_NE(draw.text.find("PlatformPathLen:"), std::string::npos);
}

// A refused split shows only in the result 0; the error stack stays empty.
TEST(FlyPlanning, SplitModeRefusesJobsItCannotSplitWithoutAnErrorEntry)
{
    struct Case
    {
        const char *name;
        double size;
        std::vector<shared_ptr<CDrill>> drills;
    } cases[] = {
        {"one field", 30, {line(0, 0, 1, 1), line(5, 5, 6, 6), line(10, 0, 11, 1)}},
        // Each drill its own window, widened to 2 x 2: the exit lies 1 from
        // the drill, beyond a field of 0.5.
        {"a failing check",
         0.5,
         {line(0, 0, 0.1, 0), line(5, 0, 5.1, 0), line(10, 0, 10.1, 0), line(15, 0, 15.1, 0), line(20, 0, 20.1, 0)}},
    };
    // In the first case all drills lie within 11 x 6 and fit a single 30 mm field, so there is
    // nothing to split.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        COrvFlyScan2D facade;
        TFlyPara para = jobPara(1);
        para.FlyScanPara.fScannerSizeX = c.size;
        para.FlyScanPara.fScannerSizeY = c.size;
        facade.SetInitPara(para);
        for (const auto &d : c.drills)
            facade.AddDrill(d);
        CErrInfoStack errors;
        EXPECT_EQ(facade.Prepare(errors), 0);
        EXPECT_TRUE(errors.Entries().empty());
    }
}

TEST(FlyPlanning, PathFillModePlacesFillPointsAlongEveryPathAndKeepsItsDrills)
{
    COrvFlyScan2D facade;
    TFlyPara para = jobPara(2);
    // Points lie at multiples of 3 from the start, without an extra one at the end: the 10 mm path
    // gets 0, 3, 6 and 9, the 5 mm path 0 and 3.
    para.FlyScanPara.fFillDist = 3;
    facade.SetInitPara(para);
    {
        facade.AddDrill(line(0, 0, 10, 0));
        facade.AddDrill(line(50, 0, 50, 5));
    }
    CErrInfoStack errors;
    ASSERT_EQ(facade.Prepare(errors), 1);
    EXPECT_TRUE(errors.Entries().empty());
    FlyScan2D &fly = *facade.Impl();
    // Cleared after planning on purpose: the plan must own its paths through shared pointers and
    // not depend on the store.
    facade.ClearDrills();

    // A reference, as is `positions` below, so after the second Prepare both show the new plan.
    const TPathFillPlan &plan = fly.pathFillPlan;
    ASSERT_EQ(plan.vecPaths.size(), 2u);
    ASSERT_EQ(plan.vecFillLists.size(), 2u);
    // After a complete planning the index stands one past the last path.
    EXPECT_EQ(plan.nCurPath, 2u);
    std::vector<TSplitPoint> expected;
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // The drills outlive ClearDrills inside the plan.
        ASSERT_TRUE(plan.vecPaths[k]);
        ASSERT_EQ(plan.vecPaths[k]->vertices.size(), 2u);
        // The ordering may put either path first, so the long one is recognised by its end at x =
        // 10.
        const bool longOne = plan.vecPaths[k]->vertices[1]->x == 10;
        const std::vector<TFillPoint> &fills = plan.vecFillLists[k];
        ASSERT_EQ(fills.size(), longOne ? 4u : 2u);
        for (size_t i = 0; i < fills.size(); ++i) {
            EXPECT_EQ(fills[i].nPath, int32_t(k));
            EXPECT_EQ(fills[i].nPoint, int32_t(i));
            EXPECT_EQ(fills[i].nSegment, 0);
            EXPECT_FLOAT_EQ(longOne ? fills[i].x : fills[i].y, 3.0f * i);
            // Collected path by path, since the position list must hold all fill points in just
            // this order.
            expected.push_back({fills[i].x, fills[i].y});
        }
    }
    const std::vector<TSplitPoint> &positions = fly.drillStore.splitPlan.positions;
    ASSERT_EQ(positions.size(), expected.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i].x, expected[i].x);
        EXPECT_EQ(positions[i].y, expected[i].y);
    }

    // Planning again replaces the plan.
    facade.AddDrill(line(0, 0, 4, 0));
    ASSERT_EQ(facade.Prepare(errors), 1);
    ASSERT_EQ(plan.vecPaths.size(), 1u);
    EXPECT_EQ(plan.vecFillLists[0].size(), 2u);
    EXPECT_EQ(positions.size(), 2u);
}

TEST(FlyPlanning, PathFillModeStopsAtTheFirstPathItCannotFill)
{
    // Every comparison with it is false, so a check for "0 or less" alone would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        std::vector<shared_ptr<CDrill>> drills;
        double spacing;
        const char *error;
        // Index of the path that stops the planning. Paths before it have their fill points; it
        // and all later ones stay empty.
        size_t failed;
    } cases[] = {
        {"a path without vertices", {line(0, 0, 10, 0), makeDrill({}), line(0, 5, 10, 5)}, 3, "当前路径孔为空！", 1},
        {"a path of one vertex", {makeDrill({{1, 1, 0, 0, 0}}), line(0, 5, 10, 5)}, 3, "当前路径孔顶点数不足2个！", 0},
        {"spacing 0", {line(0, 0, 100, 0)}, 0, "填充间距无效！", 0},
        {"spacing below 0", {line(0, 0, 100, 0)}, -1, "填充间距无效！", 0},
        {"spacing not a number", {line(0, 0, 100, 0)}, nan, "填充间距无效！", 0},
        {"too many fill points", {line(0, 0, 100, 0)}, 1e-9, "填充间距无效！", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFlyPara para = jobPara(2);
        para.FlyScanPara.fFillDist = c.spacing;
        Planner p(para);
        p.add(c.drills);
        // A marker from an earlier plan: a failed planning must leave the list alone, not clear it
        // or write part of it.
        p.fly.drillStore.splitPlan.positions = {{7, 7}};
        EXPECT_EQ(p.fly.PreparePathFillFly(p.fly.drillStore, p.errors), 0);
        EXPECT_EQ(errorText(p.errors), std::string("[FlyScan2D::PreparePathFillFlyForOnePath]-[") + c.error + "]\n");
        const TPathFillPlan &plan = p.fly.pathFillPlan;
        // The lists have their full number from the start, so even paths not reached have an empty
        // one.
        ASSERT_EQ(plan.vecFillLists.size(), c.drills.size());
        EXPECT_EQ(plan.nCurPath, c.failed);
        for (size_t k = 0; k < c.drills.size(); ++k)
            EXPECT_EQ(plan.vecFillLists[k].empty(), k >= c.failed) << k;
        // The position list stays as it was.
        ASSERT_EQ(p.fly.drillStore.splitPlan.positions.size(), 1u);
        EXPECT_EQ(p.fly.drillStore.splitPlan.positions[0].x, 7.0f);
    }
    // A spacing just inside the bound still plans.
    TFlyPara para = jobPara(2);
    para.FlyScanPara.fFillDist = 0.5;
    Planner p(para);
    p.add({line(0, 0, 100, 0)});
    ASSERT_EQ(p.fly.PreparePathFillFly(p.fly.drillStore, p.errors), 1);
    // 100 / 0.5 gives 200 steps, and with the starting point 201 fill points.
    EXPECT_EQ(p.fly.pathFillPlan.vecFillLists[0].size(), 201u);
}

TEST(FlyPlanning, Ifov3ModeOrdersAndProfilesEveryPath)
{
    COrvFlyScan2D facade;
    facade.SetInitPara(jobPara(11));
    facade.AddDrill(line(100, 0, 100, 10));
    facade.AddDrill(line(0, 0, 80, 0));
    facade.AddDrill(makeDrill({{50, 50, 0, 0, 0}}));
    CErrInfoStack errors;
    ASSERT_EQ(facade.Prepare(errors), 1);
    const FlyScan2D &fly = *facade.Impl();
    EXPECT_EQ(fly.drillStore.vecOrder.size(), 3u);
    const TIfov3Plan &plan = fly.ifov3Plan;
    ASSERT_EQ(plan.vecPaths.size(), 3u);
    ASSERT_EQ(plan.vecItems.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // In processing order.
        EXPECT_EQ(plan.vecPaths[k], fly.drillStore.vecEntries[size_t(fly.drillStore.vecOrder[k])].pDrill);
        // The 80 mm line moves the field twice after placing it, whichever
        // way the ordering turned it.
        const CDrill &path = *plan.vecPaths[k];
        // Equal y picks out the horizontal 80 mm line in either direction. It needs 4 items, two
        // more than the 10 mm line for its two field moves, and the single vertex needs 1.
        const size_t expected = path.vertices.size() == 1 ? 1 : path.vertices[0]->y == path.vertices[1]->y ? 4 : 2;
        EXPECT_EQ(plan.vecItems[k].size(), expected);
        EXPECT_EQ(plan.vecItems[k][0].nKind, IFOV3Profiler::kPlatform);
    }

    TFlyPara broken = jobPara(11);
    broken.FlyScanPara.fScannerSizeX = 0;
    // The drills are still in the facade, so only the zero field width can make this planning
    // fail.
    facade.SetInitPara(broken);
    EXPECT_EQ(facade.Prepare(errors), 0);
    // Both levels leave an entry, and the text lists the outer one first, with the cause below it.
    EXPECT_EQ(errorText(errors),
              "[FlyScan2D::PrepareIFOV3Fly]-[二维飞行IFOV3模式规划失败！]\n[IFOV3Profiler::Profile]-[规划失败！]\n");
}
