// The processing-time estimate of one-axis flying and the segment velocity
// it gives: travel, delays and cutting per kind, passes by turns or repeats,
// the coil values, the margin and the cap, and the tiny-hole passes counted
// as the card programme marks them.

#include "FlyPlanFixture.h"

#include "entities/KEntityArc.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"

#include <cmath>

namespace {

constexpr double tick = 10e-6; // s

class FlyEstimate : public FlyPlanFixture
{
protected:
    void placeTool(double x, double y)
    {
        scan->lastPosX = x;
        scan->lastPosY = y;
    }
    static KEntityHandle polyline(const QList<KPolylineVertex> &vertices)
    {
        return KEntityHandle(new KEntityPolyline(vertices));
    }
    // A one-block unit along X (it runs -X, from job X 10 to 0) about Y 5.
    TFlyUnit plannedUnit(const QList<KEntityHandle> &entities)
    {
        scan->blockEntities.clear();
        TFlyUnit unit;
        scan->buildUnit(nullptr, {block(10, 10, 5, 5, entities)}, 1, 1, unit);
        scan->planUnit(nullptr, unit);
        return unit;
    }
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
};

} // namespace

TEST_F(FlyEstimate, ACircleCostsTravelATickAndItsCircumference)
{
    // Radius 0.5 at 100 mm/s: 3141.59 ticks, the last more than half used.
    const KEntityHandle circle = hole(10, 10, 0.5);
    placeTool(10.5, 13);
    EXPECT_NEAR(scan->estimateSegmentTime({circle}, 1), 3.0 / 1000 + tick + M_PI / 100, 1e-12);
    EXPECT_DOUBLE_EQ(scan->lastPosX, 10.5);
    EXPECT_NEAR(scan->lastPosY, 10, 1e-12);
}

TEST_F(FlyEstimate, CuttingTimeByKind)
{
    const double half = 1, threeQuarterBulge = std::tan(3 * M_PI / 8);
    struct Case
    {
        const char *name;
        KEntityHandle entity;
        double speed;
        int polygonDelay;
        double seconds;
    };
    const Case cases[] = {
        {"line shorter than a tick", BlockTest::line(0, 0, 0.0005, 0), 100, 0, 2 * tick},
        {"line, last tick a fifth used", BlockTest::line(0, 0, 1.0002, 0), 100, 0, 1.0002 / 100},
        {"line, last tick 0.7 used", BlockTest::line(0, 0, 0, 1.0007), 100, 0, tick + 1.0007 / 100},
        {"polyline of a half-circle bulge over a chord of 2", polyline({{0, 0, half}, {2, 0, 0}}), 100, 50,
         (10 + 50) * 1e-6 + M_PI / 100},
        {"polyline bulging three quarters of a circle", polyline({{1, 0, threeQuarterBulge}, {0, 1, 0}}), 100, 0,
         1.5 * M_PI / 100},
        {"straight polyline: the polygon delay per piece", polyline({{0, 0, 0}, {3.0004, 0, 0}, {3.0004, 4.0003, 0}}),
         100, 40, 80e-6 + 7.0007 / 100},
        {"polyline of one vertex", polyline({{1, 1, 0}}), 100, 40, 0},
        {"arc", KEntityHandle(new KEntityArc(0, 0, 2, 0, M_PI / 2)), 100, 0, tick + M_PI / 100},
        {"circle at 50 mm/s", hole(0, 0, 0.5), 50, 0, M_PI / 50},
        {"ellipse without penalty", KEntityHandle(new KEntityEllipse(0, 0, 2, 0, 0.5, 0, 2 * M_PI)), 100, 0,
         (4 * 1 + 2 * M_PI * 1) / 100},
        {"rectangle: not in the table", KEntityHandle(new KEntityRectangle(0, 0, 2, 1, 0, 0, false, 0)), 100, 0, 0},
        {"point: not in the table", KEntityHandle(new KEntityPoint(1, 1)), 100, 0, 0},
        {"no mark speed", BlockTest::line(0, 0, 1, 0), 0, 0, 0},
        {"a negative mark speed", BlockTest::line(0, 0, 1, 0), -100, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CFlyScan::estimateCutTime(c.entity, c.speed, c.polygonDelay), c.seconds, 1e-12);
    }
}

TEST_F(FlyEstimate, DelaysArePaidPerPassExceptByAClosedEntityRepeatedInPlace)
{
    // Mark 100, laser-off 50, jump 20 and a laser-on delay of -30 (counted as
    // 30): 200 us. A positive laser-on delay does not count.
    setDelays(20, 100, 0, -30, 50);
    setPasses(3, 1);
    const KEntityHandle circle = hole(10, 10, 0.5), line = BlockTest::line(0, 0, 1.0002, 0);
    const double circleCut = CFlyScan::estimateCutTime(circle, 100, 0);
    const double lineCut = CFlyScan::estimateCutTime(line, 100, 0);

    placeTool(10.5, 10);
    EXPECT_NEAR(scan->estimateSegmentTime({circle}, 3), 200e-6 + 3 * circleCut, 1e-12);
    // The open line jumps back from its end before each repeat.
    placeTool(0, 0);
    EXPECT_NEAR(scan->estimateSegmentTime({line}, 3), 3 * 200e-6 + 3 * lineCut + 2 * 1.0002 / 1000, 1e-12);
    EXPECT_DOUBLE_EQ(scan->lastPosX, 1.0002);

    setDelays(20, 100, 0, 30, 50);
    placeTool(10.5, 10);
    EXPECT_NEAR(scan->estimateEntityTime(circle, true), 170e-6 + circleCut, 1e-12);
    EXPECT_NEAR(scan->estimateEntityTime(circle, false), circleCut, 1e-12);
    EXPECT_NEAR(scan->estimateEntityTime(line, false), 170e-6 + lineCut + std::hypot(10.5, 10) / 1000, 1e-12);

    // No pass, or fewer: nothing.
    EXPECT_EQ(scan->estimateSegmentTime({circle, line}, 0), 0);
    EXPECT_EQ(scan->estimateSegmentTime({circle, line}, -2), 0);
}

TEST_F(FlyEstimate, TurnsVisitTheWholeListAgainAndTravelBackToTheFirst)
{
    FlyCutPara::instance()->setUseTurnCnt(true);
    setDelays(0, 200, 0, 0, 0);
    const KEntityHandle a = hole(10, 10, 0.5), b = hole(20, 10, 0.5);
    const double cut = CFlyScan::estimateCutTime(a, 100, 0);
    placeTool(10.5, 10);
    // Round 1: a, 10 mm to b; round 2: 10 mm back to a, 10 mm to b. A closed
    // entity pays its delays on every turn.
    EXPECT_NEAR(scan->estimateSegmentTime({a, b}, 2), 4 * cut + 30.0 / 1000 + 4 * 200e-6, 1e-12);
    EXPECT_DOUBLE_EQ(scan->lastPosX, 20.5);
    EXPECT_EQ(scan->estimateSegmentTime({a, b}, 0), 0);

    // Many turns cost what their sum costs, without walking them one by one.
    placeTool(10.5, 10);
    EXPECT_NEAR(scan->estimateSegmentTime({a, b}, 2000000000),
                (2 * cut + 10.0 / 1000 + 400e-6) + 1999999999.0 * (2 * cut + 20.0 / 1000 + 400e-6), 1e-3);
}

TEST_F(FlyEstimate, KindsOutsideTheTableAndEmptyPathsCostTravelAndDelaysOnly)
{
    setDelays(0, 100, 0, 0, 0);
    const KEntityHandle rectangle(new KEntityRectangle(5, 5, 2, 2, 0, 0, false, 0));
    const QPointF start = CFlyScan::rowKey(rectangle);
    placeTool(0, 0);
    EXPECT_NEAR(scan->estimateEntityTime(rectangle, true), std::hypot(start.x(), start.y()) / 1000 + 100e-6, 1e-12);

    // A group has no cut path of its own: it starts and ends where the tool is.
    const KEntityHandle group(new KEntityGroup({}));
    placeTool(3, 4);
    EXPECT_NEAR(scan->estimateEntityTime(group, true), 100e-6, 1e-12);
    EXPECT_EQ(scan->lastPosX, 3);
    EXPECT_EQ(scan->lastPosY, 4);

    // No jump speed: travel is not counted rather than divided by 0.
    setLayerOne(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 0.0);
    placeTool(0, 0);
    EXPECT_NEAR(scan->estimateEntityTime(hole(10, 10, 0.5), true), 100e-6 + tick + M_PI / 100, 1e-12);
}

TEST_F(FlyEstimate, VelocityIsTheSegmentOverItsTimeWithTheMarginCappedByTheBlockOrder)
{
    // The unit runs -X from job X 10; the hole starts at the segment start,
    // so the first pass travels nothing.
    const KEntityHandle circle = hole(9.5, 5, 0.5);
    const double cut = CFlyScan::estimateCutTime(circle, 100, 0);
    FlyCutPara *fly = FlyCutPara::instance();
    fly->setFlyProcVelMaxX(1e6);
    scan->firstUnit = true;
    EXPECT_NEAR(plannedUnit({circle}).segments[0].velocity, 10 / cut, 1e-6);
    fly->setFlySegDrillTimeRest(0.5);
    EXPECT_NEAR(plannedUnit({circle}).segments[0].velocity, 10 / (cut * 1.5), 1e-6);
    EXPECT_NEAR(scan->lastPosX, 10, 1e-12);

    // Above the cap: the cap, X's while blocks move along X first, else Y's.
    fly->setFlyProcVelMaxX(150);
    EXPECT_EQ(plannedUnit({circle}).segments[0].velocity, 150);
    fly->setBlockMoveOrderXOrYPrior(false);
    EXPECT_EQ(plannedUnit({circle}).segments[0].velocity, 120);

    // An estimate of 0 (no mark or jump speed) and a margin that leaves no time: the cap.
    fly->setBlockMoveOrderXOrYPrior(true);
    fly->setFlyProcVelMaxX(1e6);
    fly->setFlySegDrillTimeRest(-1);
    EXPECT_EQ(plannedUnit({circle}).segments[0].velocity, 1e6);
    fly->setFlySegDrillTimeRest(-3);
    EXPECT_EQ(plannedUnit({circle}).segments[0].velocity, 1e6);
    fly->setFlySegDrillTimeRest(0);
    setLayerOne(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 0);
    setLayerOne(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 0.0);
    EXPECT_EQ(plannedUnit({circle, hole(3, 3)}).segments[0].velocity, 1e6);
}

TEST_F(FlyEstimate, TheToolPositionIsSeededOncePerJobAndCarriesOverToTheNextUnit)
{
    FlyCutPara::instance()->setFlyProcVelMaxX(1e6);
    const KEntityHandle first = hole(4, 5, 0.5), second = hole(25, 8, 0.5);
    scan->firstUnit = true;
    placeTool(-40, -40); // not used: the first unit starts at its segment start (10, 5)
    const TFlyUnit one = plannedUnit({first});
    const double cut = CFlyScan::estimateCutTime(first, 100, 0);
    EXPECT_NEAR(one.segments[0].velocity, 10 / (5.5 / 1000 + cut), 1e-6);
    EXPECT_DOUBLE_EQ(scan->lastPosX, 4.5);

    // The second unit (one block from X 30 to 20) starts where the first ended.
    scan->firstUnit = false;
    scan->blockEntities.clear();
    TFlyUnit two;
    scan->buildUnit(nullptr, {block(10, 10, 25, 5, {second})}, 1, 1, two);
    scan->planUnit(nullptr, two);
    const double travel = std::hypot(25.5 - 4.5, 8 - 5) / 1000;
    ASSERT_EQ(two.segments.size(), 2u);
    EXPECT_NEAR(two.segments[0].velocity, 10 / (travel + cut), 1e-6);
}

TEST_F(FlyEstimate, CoilModeWithoutTheLayersValuesTakesTheCoilSpeedAndPasses)
{
    FlyCutPara::instance()->setFlyProcVelMaxX(1e6);
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    CUserParaConfig::instance()->setUseAutoProcess(true);
    coil.speed = 50;
    coil.repeats = 2;
    coil.turns = 3;
    setPasses(4, 5);
    const KEntityHandle circle = hole(9.5, 5, 0.5); // starts at the segment start
    scan->firstUnit = true;
    EXPECT_EQ(scan->segmentPasses(), 2);
    EXPECT_NEAR(plannedUnit({circle}).segments[0].velocity, 10 / (2 * CFlyScan::estimateCutTime(circle, 50, 0)),
                1e-6);
    FlyCutPara::instance()->setUseTurnCnt(true);
    EXPECT_EQ(scan->segmentPasses(), 3);
    EXPECT_NEAR(plannedUnit({circle}).segments[0].velocity, 10 / (3 * CFlyScan::estimateCutTime(circle, 50, 0)),
                1e-6);

    // With the layers' values, or outside coil mode, the layer's.
    FlyCutPara::instance()->setUseTurnCnt(false);
    coil.layerValues = true;
    EXPECT_EQ(scan->segmentPasses(), 4);
    EXPECT_NEAR(plannedUnit({circle}).segments[0].velocity, 10 / (4 * CFlyScan::estimateCutTime(circle, 100, 0)),
                1e-6);
    coil.layerValues = false;
    CUserParaConfig::instance()->setUseAutoProcess(false);
    EXPECT_EQ(scan->segmentPasses(), 4);
}

TEST_F(FlyEstimate, TinyHolesCountThePassesTheCardProgrammeMarks)
{
    // A hole 0.4 mm across, 3 repeats: the coil setting takes passes off only
    // on a coil machine (as the card programme does), and only below 3.
    struct Case
    {
        int machine;
        int fewer;
        double across;
        bool turns;
        int passes;
    };
    const Case cases[] = {
        {2, 1, 0.4, false, 2}, {0, 1, 0.4, false, 3}, {1, 1, 0.4, false, 3}, {2, 3, 0.4, false, 3},
        {0, 3, 0.4, false, 3}, {2, 2, 0.4, false, 1}, {2, 0, 0.4, false, 3}, {2, -4, 0.4, false, 3},
        {2, 1, 0.6, false, 3}, {2, 1, 0.4, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "axisCtrlMode " << c.machine << ", fewer " << c.fewer << ", "
                                        << c.across << " mm, turns " << c.turns);
        CHardwareConfig::instance()->setAxisCtrlMode(c.machine);
        FlyCutPara::instance()->setUseTurnCnt(c.turns);
        coil.fewerForTiny = c.fewer;
        const KEntityHandle tiny = hole(0, 0, c.across / 2);
        EXPECT_EQ(CFlyScan::tinyPassReduction(tiny, 3), 3 - c.passes);
        placeTool(c.across / 2, 0);
        EXPECT_NEAR(scan->estimateSegmentTime({tiny}, 3), c.passes * CFlyScan::estimateCutTime(tiny, 100, 0), 1e-12);
    }
}
