/*
 * Runs the planning frame from stored drills through a planner and the group conversion to plan
 * points, or on to a program downloaded to a simulated card. The fixture starts the simulator,
 * connects a card to it and fills layer and scan parameters; a test then alters a few values, adds
 * drills or points, and reads back the points, error texts, message boxes and request log. Some
 * tests put a canned planner in place, others run the planner core. The conversion and preview
 * tests need no card: they feed hand-made groups or points to IfovPlanFrame directly. Groups
 * alternate, with jumps at even indices and processing at odd ones.
 */
#include "DrillFixtures.h"
#include "FlyMessageBoxes.h"
#include "PelcardFlyMcc.h"
#include "cardclient/Pelcard.h"
#include "common/CLocaleFormat.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/FlyScan2D.h"
#include "flyscan/GetModulePath.h"
#include "flyscan/IfovPlanCore.h"
#include "flyscan/IfovPlanFrame.h"
#include "flyscan/MovingAveragePlanner.h"
#include "tools/cardsim/CardSimRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

// Sample with its identity in the platform x: group × 1000 + index.
PlanGroups groupsOfSizes(const std::vector<int> &sizes)
{
    PlanGroups groups;
    // Group 2, sample 1 gets platform x 2001, so ids stay unique as long as a group has no more
    // than 1000 samples. The constant offsets make sums easy to check: a converted point has fX =
    // fPlatX + 0.5 and y = -1 + 0.25 = -0.75, both exact in binary, so the tests can compare with
    // EXPECT_EQ.
    for (size_t g = 0; g < sizes.size(); ++g) {
        groups.emplace_back();
        for (int i = 0; i < sizes[g]; ++i) {
            TPlanSample s;
            s.fPlatX = double(g) * 1000 + i;
            s.fPlatY = -1;
            s.fGalvoX = 0.5;
            s.fGalvoY = 0.25;
            groups.back().push_back(s);
        }
    }
    return groups;
}

// Reads the id back from the platform x, which works because the conversion carries that
// coordinate over without the galvo offset. Rounding keeps the cast from cutting a value just
// below a whole number.
int sampleId(const TPlanPoint &p)
{
    return int(std::lround(p.fPlatX));
}

std::string errorText(CErrInfoStack &errors)
{
    std::string text;
    errors.GetErrString(text);
    return text;
}

} // namespace

class IfovFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorded boxes are static and outlive a test. Without this, a box from an earlier
        // test would upset the tests that expect none or exactly one.
        FlyMessageBoxes::clear();
        // The simulator reports the port it listens on, and the card below connects to that
        // number. A fatal failure in SetUp makes the framework skip the test body, so no test runs
        // with a null card.
        port = sim.listen(0);
        ASSERT_NE(port, 0);
        // I10 holds the sampling period in microseconds. At 100 us and the 10000 mm/s set below,
        // one sample covers 1 mm, and the plan record gets a time step of 1e-4 s.
        sim->setIVariable(10, 100);
        card = PelcardFlyMcc::connected(port);
        ASSERT_TRUE(card);
        // Both pointers are borrowed from the unique_ptr in this fixture, and they must name the
        // same card.
        fly.para.pMCC = card.get();
        fly.pMCC = card.get();
        TLayerPara &l = layer();
        l.nLaserOnDelay = 300;
        l.nLaserOffDelay = 250;
        l.nFreq = 20000;
        l.fPower = 30;
        TFlyScanPara &s = scan();
        s.fFlyProcDesVel = 10000;
        s.fFlyJumpDesVel = 800;
        s.fFlyMaxInterpAcc = 1e12;
        s.fScannerSizeX = 2;
        s.fScannerSizeY = 20;
        s.fBlockSizeX = 60;
        s.fBlockSizeY = 50;
        s.fFillDist = 0.05;
        s.fCompensate = 0.01;
        s.fFillLength = 0.05;
        s.bKeepOrder = 1;
        s.nPathType = 2;
        s.fFlyStartPosX = 0;
        s.fFlyStartPosY = 0;
        s.fXYRatio = 1;
        s.bWriteDebugData = 0;
    }
    void TearDown() override { mcc_close(1); }

    TFlyScanPara &scan() { return fly.para.FlyScanPara; }
    TLayerPara &layer() { return fly.para.LayersPara.Layers[0]; }
    void add(const shared_ptr<CDrill> &drill) { fly.drillStore.AddEntry(drill); }
    // The path planner of the frame: records what it was handed.
    void planWith(const PlanGroups &groups)
    {
        // The groups are captured by value, so a temporary such as planWith({}) may die before the
        // planner runs. The parameters and polylines are copied on entry, which lets a test
        // inspect them even when the empty result makes planning fail. A second planWith replaces
        // the planner but leaves plannerCalls running on.
        fly.planIfovPaths = [this, groups](TIfovPlanPara &para, const std::vector<ScanPath> &polylines) {
            planned = para;
            handed = polylines;
            ++plannerCalls;
            return groups;
        };
    }
    // Searches the whole request log by prefix, so a false result means that no such request was
    // logged at any time since the log began or was last cleared.
    bool requested(const char *prefix) const
    {
        for (const QByteArray &r : sim->requests())
            if (r.startsWith(prefix))
                return true;
        return false;
    }
    // Each row is galvo x, galvo y, laser command and delay in microseconds. Command 1 switches
    // the laser on, 2 switches it off and 0 leaves it as it is. The platform coordinates keep
    // their defaults.
    static std::vector<TPlanPoint> galvoPoints(const std::vector<std::array<double, 4>> &rows)
    {
        std::vector<TPlanPoint> points;
        for (const auto &r : rows) {
            TPlanPoint p;
            p.fGalvoX = r[0];
            p.fGalvoY = r[1];
            p.nLaserCmd = int(r[2]);
            p.nDelayUs = int(r[3]);
            points.push_back(p);
        }
        return points;
    }

    // The order of these members matters: they are destroyed from the bottom up, so fly goes
    // before the card it points to, and the card before the simulator it is connected to.
    CardSimRunner sim;
    quint16 port = 0;
    std::unique_ptr<PelcardFlyMcc> card;
    FlyScan2D fly;
    CErrInfoStack errors;
    TIfovPlanPara planned;
    std::vector<ScanPath> handed;
    int plannerCalls = 0;
};

TEST_F(IfovFrameTest, WorkModeZeroPlansAStraightDrillThroughPrepare)
{
    scan().nWorkMode = 0;
    add(makeDrill({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}}));
    ASSERT_EQ(fly.Prepare(errors), 1) << errorText(errors);
    EXPECT_TRUE(requested("I10"));
    // I10 = 100 µs at 10000 mm/s: one sample per millimetre.
    const auto &p = fly.vecPlanPoints;
    // Samples lie at 1, 2, ... 10 mm; the start point at 0 gives none. Sample 0 is therefore
    // already one period into the drill.
    ASSERT_EQ(p.size(), 10u);
    for (size_t k = 0; k < p.size(); ++k) {
        EXPECT_NEAR(p[k].fX, k + 1.0, 1e-9);
        EXPECT_EQ(p[k].fRawX, p[k].fX);
        // A straight line averages onto itself.
        EXPECT_NEAR(p[k].fPlatX, p[k].fX, 1e-9);
        EXPECT_NEAR(p[k].fGalvoX, 0, 1e-9);
        EXPECT_FALSE(p[k].vecArc.has_value());
    }
    // The laser-on delay of 300 us counts from the drill's start, and the first sample comes 100
    // us later, which leaves 200. The last sample falls exactly on the drill's end, so the off
    // delay of 250 stays whole.
    EXPECT_EQ(p[0].nLaserCmd, 1);
    EXPECT_EQ(p[0].nDelayUs, 200);
    EXPECT_EQ(p[9].nLaserCmd, 2);
    EXPECT_EQ(p[9].nDelayUs, 250);
    EXPECT_EQ(fly.drillStore.splitPlan.positions.size(), 10u);
    EXPECT_TRUE(FlyMessageBoxes::shown().empty());
}

TEST_F(IfovFrameTest, WorkModeZeroSwitchesOffBeforeTheJumpAfterAOneSampleDrill)
{
    scan().nWorkMode = 0;
    add(makeDrill({{0, 0, 0, 0, 0}, {1.5, 0, 0, 0, 0}}));
    add(makeDrill({{1.5, 5, 0, 0, 0}, {1.5, 9, 0, 0, 0}}));
    ASSERT_EQ(fly.Prepare(errors), 1) << errorText(errors);
    const auto &p = fly.vecPlanPoints;
    // The path is 1.5 + 5 + 4 = 10.5 mm, walked at 1 mm per sample with the jump included, hence
    // ten points. The jump speed of 800 mm/s plays no part in this mode: it would give steps of
    // 0.08 mm. The step also runs on across corners: after x = 1 the next sample is 0.5 mm up the
    // jump.
    ASSERT_EQ(p.size(), 10u);
    // On at the one sample, off one period later on the jump's first sample
    // (250 + 50 - 100 µs), on again half a step into the second drill
    // (300 - 50) and off half a step before its end (250 + 50).
    std::vector<std::array<int, 2>> commands;
    for (const TPlanPoint &q : p)
        commands.push_back({q.nLaserCmd, q.nDelayUs});
    const std::vector<std::array<int, 2>> want = {{1, 200}, {2, 200}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                                                  {1, 250}, {0, 0}, {0, 0}, {2, 300}};
    EXPECT_EQ(commands, want);
    EXPECT_NEAR(p[1].fY, 0.5, 1e-9);
}

TEST_F(IfovFrameTest, WorkModeZeroStoresWholeGalvoOffsetsAndWarnsOfOverflow)
{
    // A 56-sample window: the turns leave the points well off their
    // platform positions.
    scan().nWorkMode = 0;
    scan().fScannerSizeX = 40;
    add(makeDrill({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {-60, 0, 0, 0, 0}, {-10, 0, 0, 0, 0}}));
    ASSERT_EQ(fly.Prepare(errors), 1);
    EXPECT_TRUE(errors.Entries().empty());

    // Platform plus offset is the point to mark, for every point: the card
    // takes their sum as the drawing point.
    const auto &p = fly.vecPlanPoints;
    // The path is 2 + 62 + 50 = 114 mm at 1 mm per sample.
    ASSERT_GT(p.size(), 100u);
    double gx = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const double dx = p[i].fX - p[i].fPlatX, dy = p[i].fY - p[i].fPlatY;
        EXPECT_NEAR(p[i].fGalvoX, dx, 1e-12) << i;
        EXPECT_NEAR(p[i].fGalvoY, dy, 1e-12) << i;
        gx = std::max(gx, std::fabs(dx));
    }
    // The window keeps the offsets inside the field: no warning.
    EXPECT_GT(gx, 10.0);
    EXPECT_LT(gx, 21.0);
    EXPECT_TRUE(FlyMessageBoxes::shown().empty());

    // Offsets beyond the half field plus 1 mm warn, and planning goes on.
    std::vector<TPlanPoint> far(3);
    far[1].fX = 22;
    far[2].fX = 3;
    far[2].fY = -24;
    // The second argument is the full field width, so 40 gives a half field of 20 and a warning
    // limit of 21. The points stand on platform position 0, which makes their offsets equal to
    // their coordinates. Offsets beyond the limit are stored in full, not clipped.
    MovingAveragePlanner::CheckGalvoRange(far, 40);
    EXPECT_EQ(far[1].fGalvoX, 22);
    EXPECT_EQ(far[2].fGalvoY, -24);
    const std::vector<FlyMessageBoxes::Box> boxes = FlyMessageBoxes::shown();
    ASSERT_EQ(boxes.size(), 1u);
    const FlyMessageBoxes::Box &box = boxes[0];
    // One box covers both overflowing points. Each maximum is found on its own: gx 22 comes from
    // the second point, gy 24 and the distance hypot(3, 24), about 24.19, from the third.
    EXPECT_EQ(box.text, formatC("[WARNING]Galvo Overflow:ScannerHalfSize=%g\nd_max=%g(gx_abs_max=%g,gy_abs_max=%g)\n",
                                20.0, std::hypot(3.0, 24.0), 22.0, 24.0));
    EXPECT_EQ(box.title, "2Dfly");
    EXPECT_EQ(box.icon, 1);
}

TEST_F(IfovFrameTest, WorkModeZeroRefusesAProcessingSpeedWithoutTravel)
{
    scan().nWorkMode = 0;
    // The step along the path is speed times period, so a speed of zero would never advance. It
    // has to be refused before sampling, with the point list left empty.
    scan().fFlyProcDesVel = 0;
    add(makeDrill({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}}));
    EXPECT_EQ(fly.Prepare(errors), 0);
    EXPECT_EQ(errorText(errors), "[FlyScan2D::PrepareIFOVFly]-[加工速度参数无效！]\n");
    EXPECT_TRUE(fly.vecPlanPoints.empty());
}

TEST_F(IfovFrameTest, DrillsBecomePolylinesInStoredOrder)
{
    scan().nWorkMode = 3;
    planWith({});
    // An arc on the first vertex starts at (0, 0): half a turn about (5, 0).
    add(makeDrill({{10, 0, 2, 5, 0}, {10, 5, 0, 0, 0}}));
    // A sweep of 0.01 on radius 1 stays under three steps: still 4 points.
    add(makeDrill({{1, 0, 0, 0, 0}, {std::cos(0.01), std::sin(0.01), 2, 0, 0}}));
    // Radius 0.0001: the step angle would be NaN without the clamp (ends this
    // close make a full circle: 4 steps of a half turn).
    add(makeDrill({{1e-4, 0, 0, 0, 0}, {-1e-4, 0, 2, 0, 0}}));
    // No radius at all: the end point only.
    add(makeDrill({{3, 3, 0, 0, 0}, {3, 3, 1, 3, 3}}));
    fly.drillStore.OrderDrills(100, 100, 1.0);

    // The canned planner returns no groups, so the call fails with 0. That is expected here: the
    // polylines were recorded before the failure.
    EXPECT_EQ(fly.PrepareIFOVFly(fly.drillStore, errors), 0);
    ASSERT_EQ(handed.size(), 4u);

    const ScanPath &half = handed[0];
    // This is the angle at which an arc of radius 5 departs by 0.001 mm, about 0.0200 rad. The
    // number of steps is twice the sweep divided by it, cut to a whole number: 2 x pi / 0.0200
    // gives 314. That makes 315 arc points, and the straight vertex (10, 5) brings the polyline to
    // 316.
    const double h = std::acos(1 - 0.001 / 5);
    const size_t n = size_t(std::fabs(2 * 3.1415926535898 / h));
    ASSERT_EQ(half.size(), n + 2);
    EXPECT_NEAR(half[0].x, 0, 1e-9);
    EXPECT_NEAR(half[0].y, 0, 1e-9);
    EXPECT_NEAR(half[n / 2].y, -5, 1e-3); // counter-clockwise from pi goes under the centre
    EXPECT_NEAR(half[n].x, 10, 1e-9);
    EXPECT_NEAR(half[n].y, 0, 1e-9);
    EXPECT_EQ(half[n + 1], (TPathPoint{10, 5}));

    // An arc after a vertex repeats its start: the vertex, then four arc points for three steps.
    // Index 2 is thus the first step, a third of the sweep. By the formula alone 2 x 0.01 / 0.0447
    // would be cut to 0 steps, so the minimum of three applies.
    ASSERT_EQ(handed[1].size(), 5u);
    EXPECT_NEAR(handed[1][2].y, std::sin(0.01 / 3), 1e-12);

    // Here 1 - 0.001 / 0.0001 is -9, outside the domain of acos. Clamped to -1 it gives a step
    // angle of pi, and the full circle takes 2 x 2 pi / pi = 4 steps: five arc points after the
    // vertex.
    ASSERT_EQ(handed[2].size(), 6u);
    for (const TPathPoint &q : handed[2]) {
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        EXPECT_NEAR(std::hypot(q.x, q.y), 1e-4, 1e-12);
    }
    EXPECT_EQ(handed[3], (ScanPath{{3, 3}, {3, 3}}));
}

TEST_F(IfovFrameTest, PlanRecordFollowsTheWorkMode)
{
    struct Case
    {
        // Fill length and path type differ from the fixture's values in some rows. Mode 7 doubles
        // the set length, 2 x 0.05 = 0.1, and modes 9 and 10 replace path type 2 with 0xffff and
        // 0xfffe. Mode 8 drops the order although the scan parameters ask to keep it.
        int mode;
        bool fill, ring, cross, keepOrder;
        double fillLength;
        int pathType;
    } cases[] = {
        {3, false, false, false, true, 0, 2},     {4, true, false, false, true, 0, 2},
        {5, true, true, false, true, 0, 2},       {6, true, false, true, true, 0, 2},
        {7, false, false, false, true, 0.1, 2},   {8, false, false, false, false, 0, 2},
        {9, false, false, false, true, 0, 0xffff}, {10, false, false, false, true, 0, 0xfffe},
    };
    auto d0 = makeDrill({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    auto d1 = makeDrill({{5, 0, 0, 0, 0}, {6, 0, 0, 0, 0}});
    d1->fDwellTime = 1.25;
    add(d0);
    add(d1);
    // One FlyScan2D serves all the modes in turn, so nothing may linger in the record from the
    // mode before. Mode 9 must come out without the dwell times that mode 8 filled in, and mode
    // 4's fill flag must be gone in mode 7.
    for (const Case &c : cases) {
        scan().nWorkMode = c.mode;
        planWith({});
        errors.Clear();
        EXPECT_EQ(fly.PrepareIFOVFly(fly.drillStore, errors), 0);
        EXPECT_EQ(errorText(errors), "[FlyScan2D::PrepareIFOVFly]-[二维飞行数据规划错误,您可以尝试,改小加工速度,"
                                     "或者改大振镜范围.]\n");
        EXPECT_DOUBLE_EQ(planned.fTimeStep, 1e-4) << c.mode;
        // The scanner field is 2 x 20 and the block 60 x 50. The expected halves, 1 and 25, come
        // from the smaller side each time, once x and once y; with square fields a swapped axis
        // would go unnoticed.
        EXPECT_EQ(planned.fHalfScanner, 1.0);
        EXPECT_EQ(planned.fHalfBlock, 25.0);
        EXPECT_EQ(planned.fProcVel, 10000);
        EXPECT_EQ(planned.fPlatVel, 800);
        EXPECT_EQ(planned.fFillSpacing, 0.05);
        EXPECT_EQ(planned.fCompValue, 0.01);
        EXPECT_EQ(planned.bFill, c.fill) << c.mode;
        EXPECT_EQ(planned.bRingFill, c.ring) << c.mode;
        EXPECT_EQ(planned.bCrossFill, c.cross) << c.mode;
        EXPECT_EQ(planned.bKeepOrder, c.keepOrder) << c.mode;
        EXPECT_EQ(planned.fFillLength, c.fillLength) << c.mode;
        EXPECT_EQ(planned.nPathType, c.pathType) << c.mode;
        const std::vector<double> dwell = c.mode == 8 ? std::vector<double>{0.5, 1.25} : std::vector<double>();
        EXPECT_EQ(planned.vecDotTimes, dwell) << c.mode;
    }
}

TEST(IfovGroupConversion, ProcessingModesSwitchAtTheGroupEdges)
{
    TLayerPara layer;
    layer.nLaserOnDelay = 300;
    layer.nLaserOffDelay = 250;
    CDrillStore store;
    struct Case
    {
        std::vector<int> sizes;
        std::vector<int> offs, ons; // sample ids
    } cases[] = {
        {{3, 3, 3}, {0, 2000}, {1001}},
        {{2, 1, 2}, {0, 2000}, {}}, // one sample: no laser on
    };
    // A jump group switches off at its first sample, even the very first group where the laser has
    // not been on yet. A processing group switches on at its second sample: 1001 for three
    // samples. A group of one has no second sample and so gets no laser on.
    for (const Case &c : cases) {
        std::vector<TPlanPoint> points;
        std::vector<TDotMark> dots;
        ASSERT_TRUE(IfovPlanFrame::ConvertGroups(3, groupsOfSizes(c.sizes), layer, {}, store, points, dots));
        int total = 0;
        for (int n : c.sizes)
            total += n;
        ASSERT_EQ(int(points.size()), total);
        std::vector<int> offs, ons;
        for (const TPlanPoint &p : points) {
            EXPECT_EQ(p.fX, p.fPlatX + 0.5);
            EXPECT_EQ(p.fRawY, -0.75);
            EXPECT_EQ(p.fRawPlatX, p.fPlatX);
            if (p.nLaserCmd == 2) {
                offs.push_back(sampleId(p));
                EXPECT_EQ(p.nDelayUs, 250);
            } else if (p.nLaserCmd == 1) {
                ons.push_back(sampleId(p));
                EXPECT_EQ(p.nDelayUs, 300);
            }
        }
        EXPECT_EQ(offs, c.offs);
        EXPECT_EQ(ons, c.ons);
        EXPECT_TRUE(dots.empty());
    }
}

TEST(IfovGroupConversion, DotModeMarksEachProcessingGroupWithItsDrill)
{
    TLayerPara layer;
    CDrillStore store;
    for (int v : {7, 8, 9}) {
        auto d = makeDrill({{double(v), 0, 0, 0, 0}});
        d->nDotValue = v * 10;
        store.AddEntry(d);
    }
    std::vector<TPlanPoint> points;
    std::vector<TDotMark> dots;
    // The order list maps processing groups to drills in the store. Group 1 takes entry 0, drill
    // index 2 with value 90; group 3 takes entry 1, drill index 0 with value 70. The mark carries
    // the platform position of the group's second sample, where the laser goes on.
    ASSERT_TRUE(IfovPlanFrame::ConvertGroups(8, groupsOfSizes({2, 3, 2, 3, 1}), layer, {2, 0}, store, points, dots));
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].fPlatX, 1001);
    EXPECT_EQ(dots[0].fPlatY, -1);
    EXPECT_EQ(dots[0].nValue, 90);
    EXPECT_EQ(dots[1].fPlatX, 3001);
    EXPECT_EQ(dots[1].nValue, 70);

    // Two ways to be refused: one entry for two processing groups, and an index of 3 in a store
    // whose last drill is 2.
    for (const std::vector<int32_t> &order : {std::vector<int32_t>{2}, std::vector<int32_t>{2, 3}}) {
        points.clear();
        dots.clear();
        EXPECT_FALSE(
            IfovPlanFrame::ConvertGroups(8, groupsOfSizes({2, 3, 2, 3, 1}), layer, order, store, points, dots));
    }
}

TEST(IfovGroupConversion, EachGroupIsHandedBackOnceReadAndMayBeReleased)
{
    // The caller releases each group as it hears of it: the points come out
    // as from groups kept whole, in every kind of conversion.
    TLayerPara layer;
    layer.nLaserOnDelay = 300;
    CDrillStore store;
    std::vector<TDotMark> dots;
    for (int mode : {3, 9, 10}) {
        SCOPED_TRACE(mode);
        // The sizes make mode 9 skip a whole group. The first two hold 12 + 25 = 37 samples, so
        // the third covers running counts 37 to 39 and misses every multiple of ten. Its marks
        // land on a point taken earlier, whose source group has been released by then.
        const PlanGroups whole = groupsOfSizes({12, 25, 3, 17});
        std::vector<TPlanPoint> expected;
        ASSERT_TRUE(IfovPlanFrame::ConvertGroups(mode, whole, layer, {}, store, expected, dots));
        PlanGroups released = whole;
        std::vector<size_t> heard;
        std::vector<TPlanPoint> points;
        ASSERT_TRUE(IfovPlanFrame::ConvertGroups(mode, released, layer, {}, store, points, dots, [&](size_t g) {
            heard.push_back(g);
            // Swapping with an empty vector frees the storage as well as the samples, which
            // clear() need not do. Reading a group again after its callback would go out of range.
            std::vector<TPlanSample>().swap(released[g]);
        }));
        EXPECT_EQ(heard, (std::vector<size_t>{0, 1, 2, 3}));
        ASSERT_EQ(points.size(), expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].fPlatX, expected[i].fPlatX) << i;
            EXPECT_EQ(points[i].nLaserCmd, expected[i].nLaserCmd) << i;
            EXPECT_EQ(points[i].nDelayUs, expected[i].nDelayUs) << i;
        }
    }
}

TEST(IfovGroupConversion, ProgramModesMarkTheLastPointBeforeEachGroup)
{
    TLayerPara layer;
    layer.nLaserOnDelay = 300;
    layer.nLaserOffDelay = 250;
    CDrillStore store;
    std::vector<TDotMark> dots;

    // Mode 10: every sample.
    std::vector<TPlanPoint> p10;
    ASSERT_TRUE(IfovPlanFrame::ConvertGroups(10, groupsOfSizes({3, 2, 2}), layer, {}, store, p10, dots));
    ASSERT_EQ(p10.size(), 7u);
    // The command sits on the last point of the preceding group: index 2 ends the first jump and
    // switches on, index 4 ends the processing group and switches off. The on delay has 10 added,
    // 300 + 10, while the off delay stays at 250.
    for (size_t i = 0; i < p10.size(); ++i) {
        const int cmd = i == 2 ? 1 : i == 4 ? 2 : 0;
        EXPECT_EQ(p10[i].nLaserCmd, cmd) << i;
    }
    EXPECT_EQ(p10[2].nDelayUs, 310);
    EXPECT_EQ(p10[4].nDelayUs, 250);

    // Mode 9: every tenth sample, the count running on across groups.
    struct Case
    {
        std::vector<int> sizes;
        std::vector<int> taken;
        std::vector<std::array<int, 3>> marks; // sample id, command, delay
    } cases[] = {
        // 25 at phase 0 pass phase 5; the next group starts at its sample 5.
        {{25, 12}, {0, 10, 20, 1005}, {{20, 1, 300 - 5 + 10}}},
        // 23 pass phase 7; 3 at phase 7 take nothing and pass phase 4.
        {{23, 3, 30}, {0, 10, 20, 2004, 2014, 2024}, {{20, 2, 250 - 4 + 9}}},
    };
    // The phase is the number of samples to pass before the next one is taken. After 25 samples it
    // is 5, so group 1 starts at 1005 and its on delay is 300 - 5 + 10 = 305. In the second case
    // group 1 takes no sample, so both its on mark and the following off mark fall on sample 20.
    // The later one wins, leaving 250 - 4 + 9 = 255 and no laser on.
    for (const Case &c : cases) {
        std::vector<TPlanPoint> p9;
        ASSERT_TRUE(IfovPlanFrame::ConvertGroups(9, groupsOfSizes(c.sizes), layer, {}, store, p9, dots));
        std::vector<int> taken;
        std::vector<std::array<int, 3>> marks;
        for (const TPlanPoint &p : p9) {
            taken.push_back(sampleId(p));
            if (p.nLaserCmd)
                marks.push_back({sampleId(p), p.nLaserCmd, p.nDelayUs});
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(marks, c.marks);
    }
}

TEST(IfovPreview, EveryBthPlatformPositionUpToTenThousand)
{
    // The step is n / 10000 in whole numbers. For 25000 that is 2, giving 12500 positions with
    // positions[3] at sample 6. For 9999 the quotient is 0 and the step has to be at least 1, so
    // every point is kept.
    const std::pair<size_t, size_t> cases[] = {{25000, 12500}, {9999, 9999}, {0, 0}};
    for (const auto &c : cases) {
        std::vector<TPlanPoint> points(c.first);
        for (size_t i = 0; i < points.size(); ++i) {
            points[i].fPlatX = double(i);
            points[i].fPlatY = 0.1;
        }
        // The list starts with a stale entry, so the empty case shows that old positions are
        // dropped even when there are no points.
        std::vector<TSplitPoint> positions{{1, 1}};
        IfovPlanFrame::FillPreview(points, positions);
        ASSERT_EQ(positions.size(), c.second);
        if (c.first == 25000) {
            EXPECT_EQ(positions[3].x, 6.0f);
        }
        if (!positions.empty()) {
            EXPECT_EQ(positions[0].y, 0.1f);
        }
    }
}

namespace {

// Coordinates are rounded to three decimals: 0.1234 becomes 0.123 and 0.0006 becomes 0.001. The
// first point appears twice, once as G01 ahead of the laser setup and again as G00 in the point
// list. A laser command follows the point it belongs to, and the closing line has no line end.
const char kGolden[] = "open prog 3721\r\n"
                       "G06D500.000\r\n"
                       "M16D1\r\n"
                       "G01X0.123Y-2.000\r\n"
                       "G12X15.000Y35.000\r\n"
                       "G00X0.123Y-2.000\r\n"
                       "M1D300\r\n"
                       "G00X1.500Y2.250\r\n"
                       "G00X-3.000Y0.001\r\n"
                       "M2D250\r\n"
                       "M16D0\r\n"
                       "close";

} // namespace

TEST_F(IfovFrameTest, ProgramIsDownloadedAndLoadedIntoBufferThree)
{
    scan().fFlyProcDesVel = 500;
    scan().bWriteDebugData = 1;
    fly.vecPlanPoints = galvoPoints({{{0.1234, -2, 1, 300}}, {{1.5, 2.25, 0, 0}}, {{-3, 0.0006, 2, 250}}});
    ASSERT_EQ(IfovPlanFrame::DownloadProgram(fly, errors), 1) << errorText(errors);

    const QByteArray golden(kGolden);
    EXPECT_EQ(sim->lastDownload(), golden);
    const QList<QByteArray> r = sim->requests();
    // The defined size counts the lines between open and close: three points, two laser commands
    // and five fixed lines make 10. The load must be the very next request after the definition.
    const int def = r.indexOf("plb def 3,10");
    ASSERT_GE(def, 0);
    EXPECT_EQ(r.value(def + 1), QByteArray("plb load 3,3721"));
    const QList<QByteArray> lines = golden.split('\n');
    QList<QByteArray> between;
    for (int i = 1; i + 1 < lines.size(); ++i)
        between << lines[i].chopped(1);
    EXPECT_EQ(sim->plbProgramLines(3), between);
    EXPECT_EQ(sim->plbDefinedSize(3), 10);
    EXPECT_TRUE(fly.vecPlanPoints.empty());

    const std::vector<FlyMessageBoxes::Box> boxes = FlyMessageBoxes::shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (FlyMessageBoxes::Box{"开始写调试数据！规划数据点数：3，实际CNC条数：3", "提示", 0}));
    // Opened in binary so that the CR LF line ends are compared byte by byte.
    std::ifstream file(GetModulePath("prog 3721.cfg"), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, std::string(kGolden));
}

TEST_F(IfovFrameTest, ModeTenPlansConvertsDownloadsAndLeavesNothingToStream)
{
    scan().nWorkMode = 10;
    scan().fFlyProcDesVel = 500;
    // The card's program moves only the galvo: the platform stands.
    PlanGroups groups = groupsOfSizes({2, 2, 1});
    for (auto &group : groups)
        for (TPlanSample &sample : group)
            sample.fPlatX = 5;
    planWith(groups);
    add(makeDrill({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}));
    ASSERT_EQ(fly.PrepareIFOVFly(fly.drillStore, errors), 1) << errorText(errors);
    EXPECT_EQ(plannerCalls, 1);
    const QByteArray text = sim->lastDownload();
    EXPECT_EQ(text.count("G00X0.500Y0.250\r\n"), 5);
    EXPECT_TRUE(text.contains("G00X0.500Y0.250\r\nM1D310\r\nG00X0.500Y0.250\r\nG00X0.500Y0.250\r\nM2D250\r\n"));
    EXPECT_TRUE(fly.vecPlanPoints.empty());
    EXPECT_TRUE(fly.drillStore.splitPlan.positions.empty());
    // Four lines ahead of the points, five points, two laser commands and one closing line. The
    // first point's extra G01 is among the four, which is why the G00 count above is still five.
    EXPECT_EQ(sim->plbDefinedSize(3), 4 + 5 + 2 + 1);
}

TEST_F(IfovFrameTest, ProgramHoldsAtMostFourHundredEightyThousandPoints)
{
    scan().nWorkMode = 9;
    // Exactly the card's limit: every point in the one program.
    fly.vecPlanPoints.assign(480000, TPlanPoint{});
    ASSERT_EQ(IfovPlanFrame::DownloadProgram(fly, errors), 1) << errorText(errors);
    EXPECT_EQ(sim->lastDownload().count("G00"), 480000);
    EXPECT_TRUE(fly.vecPlanPoints.empty());
    EXPECT_EQ(sim->plbProgramLines(3).size(), 480000 + 5);
    EXPECT_TRUE(FlyMessageBoxes::shown().empty());

    // One more would leave a point unmarked: refused with the limit named,
    // before anything reaches the card.
    sim->clearLog();
    // Taken after clearLog, so the comparison holds whether or not clearing the log touches the
    // last download.
    const QByteArray before = sim->lastDownload();
    fly.vecPlanPoints.assign(480001, TPlanPoint{});
    EXPECT_EQ(IfovPlanFrame::DownloadProgram(fly, errors), 0);
    EXPECT_NE(errorText(errors).find("PLB程序点数超出板卡上限：规划数据点数480001，最多480000点！"), std::string::npos)
        << errorText(errors);
    EXPECT_TRUE(fly.vecPlanPoints.empty());
    EXPECT_EQ(sim->lastDownload(), before);
    EXPECT_TRUE(sim->requests().isEmpty());
}

TEST_F(IfovFrameTest, ProgramBufferFailuresEndPlanningWithTheirTexts)
{
    const auto fault = [](CardSimFault::Kind kind, const char *match) {
        CardSimFault f;
        f.kind = kind;
        f.match = match;
        f.reply = "[ERR] size";
        return f;
    };
    struct Case
    {
        CardSimFault fault;
        const char *text;
    } cases[] = {
        {fault(CardSimFault::Drop, "plb def"), "PLB定义失败：请检查板卡连接！"},
        {fault(CardSimFault::Reply, "plb def"), "PLB定义失败：[ERR] size"},
        {fault(CardSimFault::Drop, "plb load"), "PLB LOAD失败：请检查板卡连接！"},
        {fault(CardSimFault::Reply, "plb load"), "PLB LOAD失败：[ERR] size"},
    };
    // A dropped reply yields the text about the connection, while an error reply is passed on in
    // the message. Each case reconnects and clears the faults first: a leftover fault on "plb def"
    // would strike before the "plb load" that a later case is about.
    for (const Case &c : cases) {
        mcc_close(1);
        ASSERT_TRUE(card->Config());
        sim->clearFaults();
        sim->addFault(c.fault);
        errors.Clear();
        fly.vecPlanPoints = galvoPoints({{{1, 1, 0, 0}}});
        EXPECT_EQ(IfovPlanFrame::DownloadProgram(fly, errors), 0);
        EXPECT_EQ(errorText(errors), std::string("[FlyScan2D::PrepareIFOVFly]-[") + c.text + "]\n");
    }
}

TEST_F(IfovFrameTest, LostDownloadNeverLoadsTheCardsOldProgram)
{
    CardSimFault f;
    f.kind = CardSimFault::Reply;
    f.match = "!R";
    // Lets the first "!R" through and fails the second, so the download breaks off midway. The 400
    // points below, some 7600 bytes of text, make it long enough for a second one.
    f.skip = 1;
    f.reply = "[ERR]";
    sim->addFault(f);
    std::vector<std::array<double, 4>> rows(400, {{12.345, -6.789, 0, 0}});
    fly.vecPlanPoints = galvoPoints(rows);
    EXPECT_EQ(IfovPlanFrame::DownloadProgram(fly, errors), 0);
    EXPECT_EQ(errorText(errors), "[FlyScan2D::PrepareIFOVFly]-[PLB程序数据未全部送达板卡，规划中止]\n");
    EXPECT_TRUE(requested("!D"));
    EXPECT_FALSE(requested("plb"));
}

TEST_F(IfovFrameTest, ProgramModesRefuseALaserWithoutFrequency)
{
    scan().nWorkMode = 9;
    layer().nFreq = 0;
    // The platform moves in these groups, which the program modes refuse as well. The single error
    // text shows that the frequency is checked before that, and nothing is sent to the card.
    planWith(groupsOfSizes({20, 20, 20}));
    add(makeDrill({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}));
    EXPECT_EQ(fly.PrepareIFOVFly(fly.drillStore, errors), 0);
    EXPECT_EQ(errorText(errors), "[FlyScan2D::PrepareIFOVFly]-[激光频率参数无效！]\n");
    EXPECT_FALSE(requested("!D"));
    EXPECT_FALSE(requested("plb"));
}

TEST_F(IfovFrameTest, ThePlannerCorePlansEveryPathModeThroughPrepare)
{
    scan().fFlyProcDesVel = 1000;
    scan().fFlyJumpDesVel = 300;
    scan().fScannerSizeX = 30;
    scan().fScannerSizeY = 30;
    scan().fBlockSizeX = 60;
    scan().fBlockSizeY = 60;
    scan().fFillDist = 0.5;
    scan().fFillLength = 0.2;
    // Two squares with a hole each, 80 mm apart: the platform has to move.
    const double corners[][2] = {{0, 0}, {80, 0}};
    for (const auto &c : corners) {
        const double x = c[0], y = c[1];
        add(makeDrill({{x, y, 0, 0, 0}, {x + 10, y, 0, 0, 0}, {x + 10, y + 10, 0, 0, 0}, {x, y + 10, 0, 0, 0}, {x, y, 0, 0, 0}}));
        // The hole runs clockwise, the opposite way to its square.
        add(makeDrill({{x + 3, y + 3, 0, 0, 0}, {x + 3, y + 6, 0, 0, 0}, {x + 6, y + 6, 0, 0, 0}, {x + 6, y + 3, 0, 0, 0},
                       {x + 3, y + 3, 0, 0, 0}}));
    }
    for (int mode = 3; mode <= 10; ++mode) {
        scan().nWorkMode = mode;
        errors.Clear();
        if (mode >= 9) {
            // The squares lie farther apart than the field: a card program,
            // which moves only the galvo, cannot mark them.
            EXPECT_EQ(fly.Prepare(errors), 0) << mode;
            EXPECT_NE(errorText(errors).find("PLB程序模式下平台不移动"), std::string::npos) << mode;
            continue;
        }
        ASSERT_EQ(fly.Prepare(errors), 1) << mode << " " << errorText(errors);
        {
            EXPECT_FALSE(fly.vecPlanPoints.empty()) << mode;
            size_t on = 0, off = 0;
            for (const TPlanPoint &p : fly.vecPlanPoints) {
                on += p.nLaserCmd == 1;
                off += p.nLaserCmd == 2;
            }
            EXPECT_GE(on, 4u) << mode;
            EXPECT_GE(off, 1u) << mode;
            // Every b-th platform position, b = n / 10000: about 10000 at most.
            const std::vector<TSplitPoint> &preview = fly.drillStore.splitPlan.positions;
            ASSERT_FALSE(preview.empty()) << mode;
            // The preview step stays at 1 until there are 20000 points, so up to 19999 positions
            // can occur; from there the step of 2 halves them.
            EXPECT_LT(preview.size(), 20000u) << mode;
            EXPECT_EQ(preview.front().x, float(fly.vecPlanPoints.front().fPlatX)) << mode;
        }
    }
}

namespace {

struct Dot
{
    double x, y, dwell;
    int value;
};

// Every laser-on point sits on one of the dots and stays there for that dot's
// dwell (its steps of 100 us plus dwellSteps), and the dot mark sent with it
// carries that dot's value; every dot fires once.
void expectEveryDotFiresOnce(const FlyScan2D &fly, const std::vector<Dot> &dots, double dwellSteps)
{
    const std::vector<TPlanPoint> &points = fly.vecPlanPoints;
    // The dot marks are matched to the laser-on points by order alone: k advances with each
    // firing. An extra or missing mark would shift all the values after it, so the counts are
    // compared first.
    ASSERT_EQ(fly.vecDotMarks.size(), dots.size());
    std::vector<int> fired;
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].nLaserCmd != 1)
            continue;
        size_t end = i;
        while (end < points.size() && points[end].nLaserCmd != 2)
            ++end;
        ASSERT_LT(end, points.size());
        const Dot *dot = nullptr;
        for (const Dot &d : dots)
            if (std::hypot(points[i].fX - d.x, points[i].fY - d.y) < 1e-6)
                dot = &d;
        ASSERT_TRUE(dot) << points[i].fX << " " << points[i].fY;
        for (size_t j = i; j < end; ++j)
            ASSERT_NEAR(std::hypot(points[j].fX - dot->x, points[j].fY - dot->y), 0, 1e-6);
        // The count includes the point that switches off. A dwell of 0.004 s is 40 steps: 41
        // points when the laser is on throughout, 28 when 13 steps are cut off. One sample of
        // tolerance absorbs rounding.
        const double samples = dot->dwell / 0.0001 + dwellSteps + 1;
        EXPECT_NEAR(double(end - i + 1), samples, 1) << dot->value;
        ASSERT_LT(k, fly.vecDotMarks.size());
        EXPECT_EQ(fly.vecDotMarks[k].nValue, dot->value);
        EXPECT_EQ(fly.vecDotMarks[k].fPlatX, points[i].fPlatX);
        fired.push_back(dot->value);
        ++k;
        i = end;
    }
    std::vector<int> expected;
    for (const Dot &d : dots)
        expected.push_back(d.value);
    // The planner may reorder the dots, so the values are compared sorted. A dot fired twice or
    // left out shows up, provided each dot has a value of its own.
    std::sort(fired.begin(), fired.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fired, expected);
}

} // namespace

TEST_F(IfovFrameTest, SmallAreaDotsKeepTheirOwnDrillsValueAndDwell)
{
    // A 2 mm flying area: the dots are reordered by bands, and each must still
    // fire with its own drill's dot value for its own dwell.
    scan().nWorkMode = 8;
    scan().fFlyProcDesVel = 100;
    scan().fFlyJumpDesVel = 100;
    scan().fScannerSizeX = 2;
    const std::vector<Dot> dots{{30, 20, 0.004, 11}, {0, 0, 0.006, 22}, {30, 0, 0.008, 33}, {0, 20, 0.010, 44},
                                {15, 10, 0.012, 55}};
    for (const Dot &d : dots) {
        auto drill = makeDrill({{d.x, d.y, 0, 0, 0}, {d.x + 0.1, d.y, 0, 0, 0}});
        drill->nDotValue = d.value;
        drill->fDwellTime = d.dwell;
        add(drill);
    }
    ASSERT_EQ(fly.Prepare(errors), 1) << errorText(errors);
    // The group runs from 5 steps after the dwell's start to 8 before its end.
    expectEveryDotFiresOnce(fly, dots, -13);
}

TEST_F(IfovFrameTest, DrillHolesOfOneVertexFireAsDotsBesideEmptyAndTinyDrills)
{
    // Holes of a drill file come as one vertex each. Among them a drill
    // without vertices (nothing to fire), a two-vertex drill far shorter than
    // the clean-up keeps, and one whose second vertex repeats the first: each
    // drill with a vertex is a dot at its first point, with its own value and
    // dwell, whatever is dropped before it.
    scan().nWorkMode = 8;
    scan().fFlyProcDesVel = 100;
    scan().fFlyJumpDesVel = 100;
    struct Drill
    {
        std::vector<DrillFixtures::V> vertices;
        double dwell;
        int value;
    };
    // The values expose a shifted index. If the empty drill were left out of the polylines but
    // still counted among the drills, or the other way round, the dots after it would fire with a
    // neighbour's value or dwell, or with 99.
    const std::vector<Drill> drills{
        {{{30, 20, 0, 0, 0}}, 0.004, 11},
        {{}, 0.020, 99},
        {{{0, 0, 0, 0, 0}}, 0.006, 22},
        {{{30, 0, 0, 0, 0}, {30.004, 0, 0, 0, 0}}, 0.008, 33},
        {{{0, 20, 0, 0, 0}, {0, 20, 0, 0, 0}}, 0.010, 44},
        {{{15, 10, 0, 0, 0}, {18, 10, 0, 0, 0}}, 0.012, 55},
    };
    std::vector<Dot> dots;
    for (const Drill &d : drills) {
        auto drill = makeDrill(d.vertices);
        drill->nDotValue = d.value;
        drill->fDwellTime = d.dwell;
        add(drill);
        if (!d.vertices.empty())
            dots.push_back({d.vertices[0].x, d.vertices[0].y, d.dwell, d.value});
    }
    // In a wide area the laser is on for the whole dwell; in a small one the
    // group runs from 5 steps after the dwell's start to 8 before its end.
    const struct
    {
        const char *name;
        double scanner;
        double dwellSteps;
    } areas[] = {{"small flying area", 2, -13}, {"wide flying area", 20, 0}};
    // Both passes use the same drill store and planner object, so a second Prepare has to replace
    // the dot marks of the first and not add to them.
    for (const auto &area : areas) {
        SCOPED_TRACE(area.name);
        scan().fScannerSizeX = scan().fScannerSizeY = area.scanner;
        errors.Clear();
        ASSERT_EQ(fly.Prepare(errors), 1) << errorText(errors);
        expectEveryDotFiresOnce(fly, dots, area.dwellSteps);
    }
}

TEST_F(IfovFrameTest, AJobBeyondTheSampleBudgetFailsWithThePlanningText)
{
    // 13000 strokes of 200 mm at 1000 mm/s: 2600 s, 26 million samples of
    // 100 us. The attempt fails before the platform is sampled, and no retry.
    scan().nWorkMode = 3;
    scan().fFlyProcDesVel = 1000;
    scan().fFlyJumpDesVel = 1000;
    scan().fScannerSizeX = 30;
    scan().fScannerSizeY = 30;
    std::vector<DrillFixtures::V> zigzag;
    for (int k = 0; k < 26000; ++k)
        zigzag.push_back({(k / 2) % 2 ? 200.0 : 0.0, 0.01 * k, 0, 0, 0});
    add(makeDrill(zigzag));
    int attempts = 0;
    size_t prepared = 0;
    // Starts at -1 so that the 0 checked below must have been written by the attempt. A half
    // scanner of 0 is what ends the retries, which is why a single attempt is expected.
    double halfScanner = -1;
    fly.planIfovPaths = [&](TIfovPlanPara &para, const std::vector<ScanPath> &polylines) {
        return PlanIfovPaths(para, polylines, [&](TIfovPlanContext &context, PlanGroups &groups) {
            ++attempts;
            PlanIfovCore(context, groups);
            prepared = context.vecPrepared.size();
            halfScanner = context.para.fHalfScanner;
        });
    };
    EXPECT_EQ(fly.Prepare(errors), 0);
    EXPECT_EQ(attempts, 1);
    EXPECT_GT(prepared, 0u); // failed after the path preparation
    EXPECT_EQ(halfScanner, 0);
    EXPECT_EQ(errorText(errors),
              "[FlyScan2D::PrepareIFOVFly]-[二维飞行数据规划错误,您可以尝试,改小加工速度,或者改大振镜范围.]\n");
    EXPECT_TRUE(fly.vecPlanPoints.empty());
}
