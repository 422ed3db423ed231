// The time law of the IFOV planner core: run stretching, lead-in and lead-out
// lengths by path type, jumps in smart fill and in a small flying area, dot
// dwells, the step multiplier and the job length limits.

#include "flyscan/IfovTimeLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// a = 1 mm: 1000 mm/s at 1 ms.
TIfovPlanPara unitRecord()
{
    TIfovPlanPara para;
    para.fTimeStep = 0.001;
    para.fProcVel = 1000;
    para.fPlatVel = 1000;
    para.fHalfScanner = 15;
    para.fHalfBlock = 30;
    return para;
}

TIfovToolPath timed(TIfovPlanContext &context, std::vector<ScanPath> w)
{
    context.vecPrepared = std::move(w);
    TIfovToolPath path;
    EXPECT_TRUE(BuildIfovToolPath(context, path));
    return path;
}

// Entries of two-point path i: lead-in start, p0, p1, lead-out end.
double leadIn(const TIfovToolPath &p, size_t i) { return p.vecT[4 * i + 1] - p.vecT[4 * i]; }
double leadOut(const TIfovToolPath &p, size_t i) { return p.vecT[4 * i + 3] - p.vecT[4 * i + 2]; }

} // namespace

TEST(IfovTimeLaw, RunsAreStretchedToWholeStepsPlusOne)
{
    struct Case
    {
        double length;
        double stretched;
    };
    // Nearest multiple of a, halves to even, plus one step.
    const Case cases[] = {{2.3, 3}, {2.6, 4}, {2.5, 3}, {3.5, 5}, {0.2, 1}};
    for (const Case &c : cases) {
        TIfovPlanPara para = unitRecord();
        TIfovPlanContext context(para);
        const TIfovToolPath p = timed(context, {{{0, 0}, {c.length, 0}}});
        ASSERT_EQ(p.vecT.size(), 4u);
        EXPECT_DOUBLE_EQ(p.vecT[0], 0) << c.length;
        EXPECT_DOUBLE_EQ(p.vecT[1], 3) << c.length;
        EXPECT_DOUBLE_EQ(p.vecT[2], 3 + c.stretched) << c.length;
        EXPECT_DOUBLE_EQ(p.vecIntervalStart[0], 0);
        EXPECT_DOUBLE_EQ(p.vecIntervalEnd[0], 6 + c.stretched);
        // The lead-in runs at the run's velocity, the lead-out continues it.
        const double v = c.length / c.stretched;
        EXPECT_NEAR(p.vecX[0], -3 * v, 1e-12) << c.length;
        EXPECT_NEAR(p.vecT[3] - p.vecT[2], 3, 1e-12);
        EXPECT_NEAR(p.vecX[3], c.length + 3 * v, 1e-12) << c.length;
    }
}

TEST(IfovTimeLaw, RunEndsSplitAPathWhereTheMachineNeedsThem)
{
    // An L of two 1.2 mm legs: one run of 2.4 -> 3 steps; a slow platform
    // ends a run at the right-angle corner: 1.2 -> 2 twice.
    const ScanPath l{{0, 0}, {1.2, 0}, {1.2, 1.2}};
    TIfovPlanPara para = unitRecord();
    TIfovPlanContext fast(para);
    TIfovToolPath p = timed(fast, {l});
    EXPECT_DOUBLE_EQ(p.vecT[3] - p.vecT[1], 3);
    EXPECT_DOUBLE_EQ(p.vecT[2] - p.vecT[1], 1.5);

    TIfovPlanContext slow(para);
    slow.bSlowPlatform = true;
    p = timed(slow, {l});
    EXPECT_DOUBLE_EQ(p.vecT[2] - p.vecT[1], 2);
    EXPECT_DOUBLE_EQ(p.vecT[3] - p.vecT[1], 4);

    // A closed contour that passes its start again ends a run there.
    TIfovPlanContext closed(para);
    p = timed(closed, {{{0, 0}, {1.2, 0}, {0, 0}, {0, 0.4}}});
    EXPECT_DOUBLE_EQ(p.vecT[3] - p.vecT[1], 3);
    EXPECT_DOUBLE_EQ(p.vecT[4] - p.vecT[3], 1);
}

TEST(IfovTimeLaw, LeadLengthsByPathTypeAndPosition)
{
    // First segment vertical: program paths are told apart by x.
    const std::vector<ScanPath> w{{{0, 0}, {0, 5}}, {{0.005, 10}, {0.005, 15}}, {{3, 0}, {3, 5}}};
    struct Case
    {
        int32_t type;
        bool fill;
        double in[3];
        double out[3];
    };
    const Case cases[] = {
        {kIfovPathTypeProgram1us, false, {200, 10, 200}, {10, 200, 200}},
        {kIfovPathTypeProgram10us, false, {20, 20, 20}, {20, 20, 20}},
        {0, false, {3, 3, 3}, {3, 3, 3}},
        {0, true, {2, 2, 2}, {2, 2, 2}},
    };
    for (const Case &c : cases) {
        TIfovPlanPara para = unitRecord();
        para.nPathType = c.type;
        para.bFill = c.fill;
        TIfovPlanContext context(para);
        const TIfovToolPath p = timed(context, w);
        ASSERT_EQ(p.vecT.size(), 12u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(leadIn(p, i), c.in[i], 1e-9) << c.type << " path " << i;
            EXPECT_NEAR(leadOut(p, i), c.out[i], 1e-9) << c.type << " path " << i;
        }
        EXPECT_DOUBLE_EQ(p.vecT[0], c.fill ? 3 : 0);
        EXPECT_NEAR(p.vecIntervalStart[0], p.vecT[1] - (c.fill ? 2 : 3), 1e-12);
    }
}

TEST(IfovTimeLaw, SmartFillJumpsBeyondTheFlyingAreaAreSlowed)
{
    TIfovPlanPara para = unitRecord();
    para.bFill = true;
    para.fHalfScanner = 1;
    para.fPlatVel = 100;
    TIfovPlanContext context(para);
    context.bSlowPlatform = true;
    // q = 1000 / 5000, J = 1000 / 100 / 0.2.
    EXPECT_DOUBLE_EQ(IfovJumpFactor(context), 0.2);
    EXPECT_DOUBLE_EQ(IfovJumpMultiplier(context), 50);

    // First path: 3 (start) + 2 (lead) + 2 (run of 1) + 2 (lead-out): the
    // lead-out ends at 9 in (2, 0).
    TIfovToolPath p = timed(context, {{{0, 0}, {1, 0}}, {{2, 5}, {3, 5}}});
    EXPECT_DOUBLE_EQ(p.vecT[3], 9);
    EXPECT_DOUBLE_EQ(p.vecT[4], 9 + 5 * 50);
    p = timed(context, {{{0, 0}, {1, 0}}, {{2, 1.25}, {3, 1.25}}});
    EXPECT_DOUBLE_EQ(p.vecT[4], 10);

    // Annular fill keeps the plain jump.
    para.bRingFill = true;
    p = timed(context, {{{0, 0}, {1, 0}}, {{2, 5}, {3, 5}}});
    EXPECT_DOUBLE_EQ(p.vecT[4], 14);
}

TEST(IfovTimeLaw, SmallAreaTurnsAddToTheJump)
{
    struct Case
    {
        TPathPoint third;
        double jumpEnd;
    };
    // Path 0 ends (small area: no lead-out travel) at 8 in (1, 0); path 1
    // starts at (10, 0): 9 mm plus the turn penalty at path 1.
    const Case cases[] = {{{20, 0}, 17}, {{20, 5}, 27}, {{0, 1}, 47}};
    for (const Case &c : cases) {
        TIfovPlanPara para = unitRecord();
        TIfovPlanContext context(para);
        context.bSmallArea = true;
        const TIfovToolPath p = timed(context, {{{0, 0}, {1, 0}}, {{10, 0}, {11, 0}}, {c.third, {c.third.x + 1, c.third.y}}});
        EXPECT_DOUBLE_EQ(p.vecT[3], 8);
        EXPECT_DOUBLE_EQ(p.vecT[4], c.jumpEnd) << c.third.x << "," << c.third.y;
        EXPECT_DOUBLE_EQ(p.vecX[4], 10); // the lead-in starts at p0
    }

    // The sharp turn at path 1 is remembered at path 2 (straight there), and
    // the jump is taken at the platform speed.
    TIfovPlanPara para = unitRecord();
    para.fPlatVel = 500;
    TIfovPlanContext context(para);
    context.bSmallArea = true;
    const TIfovToolPath p
        = timed(context, {{{0, 0}, {1, 0}}, {{10, 0}, {11, 0}}, {{0, 1}, {1, 1}}, {{-10, 1}, {-9, 1}}});
    EXPECT_DOUBLE_EQ(p.vecT[4], std::nearbyint(8 + (9 + 30) * 2));
    const double expected = p.vecT[7] + (std::hypot(11, 1) + 30) * 2;
    EXPECT_DOUBLE_EQ(p.vecT[8], expected - std::remainder(expected, 1.0));
}

TEST(IfovTimeLaw, DotsDwellByTheirDrill)
{
    TIfovPlanPara para = unitRecord();
    para.vecDotTimes = {0.002, 0.005, 0.0};
    para.vecOrder = {1, 0, 2};
    TIfovPlanContext context(para);
    const TIfovToolPath p = timed(context, {{{0, 0}, {0.1, 0}}, {{5, 0}, {5.1, 0}}, {{9, 0}, {9.1, 0}}});
    ASSERT_EQ(p.vecT.size(), 12u);
    const double dwell[] = {5, 2, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(p.vecT[4 * i + 2] - p.vecT[4 * i + 1], dwell[i], 1e-9) << i;
        EXPECT_NEAR(p.vecIntervalEnd[i] - p.vecIntervalStart[i], dwell[i] + 6, 1e-9) << i;
        // The lead-out ends at the dot path's last point, also after a dwell of 0.
        EXPECT_EQ(p.vecX[4 * i + 3], p.vecX[4 * i + 1] + 0.1) << i;
        EXPECT_TRUE(std::isfinite(p.vecY[4 * i + 3]));
    }
}

TEST(IfovTimeLaw, ToolPositionIsLinearBetweenEntries)
{
    TIfovPlanPara para = unitRecord();
    TIfovPlanContext context(para);
    const TIfovToolPath p = timed(context, {{{0, 0}, {2, 0}}});
    EXPECT_NEAR(p.positionAt(3).x, 0, 1e-12);
    EXPECT_NEAR(p.positionAt(4.5).x, 1, 1e-12);
    EXPECT_NEAR(p.positionAt(-5).x, p.vecX.front(), 1e-12);
    EXPECT_NEAR(p.positionAt(1e9).x, p.vecX.back(), 1e-12);
}

TEST(IfovTimeLaw, StepMultiplier)
{
    struct Case
    {
        double step;
        bool slow, small;
        int h;
    };
    const Case cases[] = {{0.0001, false, false, 10}, {0.0001, true, false, 1}, {0.0001, true, true, 10},
                          {0.00002, false, false, 50}, {0.001, false, false, 1}, {0.002, false, false, 1}};
    for (const Case &c : cases) {
        TIfovPlanPara para = unitRecord();
        para.fTimeStep = c.step;
        TIfovPlanContext context(para);
        context.bSlowPlatform = c.slow;
        context.bSmallArea = c.small;
        EXPECT_EQ(IfovStepMultiplier(context), c.h) << c.step << c.slow << c.small;
    }
}

TEST(IfovTimeLaw, OverlongJobsFailWithoutRetry)
{
    struct Case
    {
        double step;
        double length; // mm at 1000 mm/s
        int64_t ramp;
        bool plans;
    };
    const Case cases[] = {
        {0.001, 7990e3, 0, true},     // 7990 s
        {0.001, 8010e3, 0, false},    // beyond 8000 s
        {0.0001, 2400e3, 0, true},    // 24 million samples
        {0.0001, 2400e3, 300000, false}, // with four ramps beyond the budget
        {0.0001, 2600e3, 0, false},   // 2600 s at 100 us: 26 million samples
    };
    for (const Case &c : cases) {
        TIfovPlanPara para = unitRecord();
        para.fTimeStep = c.step;
        TIfovPlanContext context(para);
        const TIfovToolPath p = timed(context, {{{0, 0}, {c.length, 0}}});
        int64_t n = -1;
        EXPECT_EQ(IfovJobLength(context, p, c.ramp, n), c.plans) << c.length;
        if (c.plans) {
            EXPECT_EQ(n, int64_t(std::floor(p.lastTime() / p.fStep)));
            EXPECT_EQ(para.fHalfScanner, 15);
        } else {
            EXPECT_EQ(para.fHalfScanner, 0);
        }
    }
}
