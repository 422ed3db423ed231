#include "DrillFixtures.h"
#include "flyscan/ArcGeometry.h"
#include "flyscan/MovingAveragePlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;
using DrillFixtures::V;

namespace {

TFlyScanPara para(double scannerX = 30, double acc = 1000)
{
    TFlyScanPara p;
    p.fScannerSizeX = scannerX;
    p.fFlyMaxInterpAcc = acc;
    return p;
}

TLayerPara layer(int on, int off)
{
    TLayerPara l;
    l.nLaserOnDelay = on;
    l.nLaserOffDelay = off;
    return l;
}

std::vector<TPathSample> sample(MovingAveragePlanner &planner, const std::vector<shared_ptr<CDrill>> &drills)
{
    std::vector<const CDrill *> order;
    for (const auto &d : drills)
        order.push_back(d.get());
    EXPECT_TRUE(planner.SampleDrills(order));
    return planner.samples;
}

} // namespace

TEST(MovingAveragePlanner, StraightDrillIsSampledEveryStepWithTheDelaysOfItsEnds)
{
    struct Case
    {
        int on, off, wantOn;
    } cases[] = {{300, 250, 200}, {60, 40, 0}};
    for (const Case &c : cases) {
        MovingAveragePlanner planner(100, 1.0, para(), layer(c.on, c.off));
        const auto s = sample(planner, {makeDrill({{0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {10, 0, 0, 0, 0}})});
        ASSERT_EQ(s.size(), 10u);
        for (int k = 0; k < 10; ++k) {
            EXPECT_NEAR(s[k].x, k + 1, 1e-12);
            EXPECT_EQ(s[k].y, 0);
            EXPECT_EQ(s[k].nDrill, 0);
            const int cmd = k == 0 ? 1 : k == 9 ? 2 : 0;
            EXPECT_EQ(s[k].nLaserCmd, cmd) << k;
        }
        EXPECT_EQ(s[0].nDelayUs, c.wantOn);
        EXPECT_EQ(s[9].nDelayUs, c.off);
        // Second segment: four samples (5 … 8 lie on it after 4 on the first).
        EXPECT_EQ(s[4].nVertex, 2);
        EXPECT_EQ(s[4].nSegmentCount, 6);
        EXPECT_NEAR(planner.fCarried, 0.0, 1e-12);
    }
}

TEST(MovingAveragePlanner, DrillShorterThanTheStepPutsItsOffOverItsOnOnTheLastSample)
{
    MovingAveragePlanner planner(100, 1.0, para(), layer(300, 250));
    const auto s = sample(planner, {makeDrill({{0, 0, 0, 0, 0}, {10.5, 0, 0, 0, 0}}),
                                    makeDrill({{10.6, 0, 0, 0, 0}, {10.8, 0, 0, 0, 0}})});
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s.back().nLaserCmd, 2);
    // 0.8 mm of travel since the sample at 10 mm: 80 µs, then the off delay.
    EXPECT_EQ(s.back().nDelayUs, 80 + 250);
    EXPECT_NEAR(planner.fCarried, 0.8, 1e-12);
}

TEST(MovingAveragePlanner, OneSampleDrillCarriesItsOffToTheNextSample)
{
    // The one sample of the first drill lies at 1; its off moves on one period
    // with 250 + 50 - 100 µs; the jump's first sample or an extra one takes it.
    struct Case
    {
        bool second;
        int off;
        int wantDelay;
    } cases[] = {{true, 250, 200}, {false, 250, 200}, {true, 20, 0}};
    for (const Case &c : cases) {
        MovingAveragePlanner planner(100, 1.0, para(), layer(300, c.off));
        std::vector<shared_ptr<CDrill>> drills{makeDrill({{0, 0, 0, 0, 0}, {1.5, 0, 0, 0, 0}})};
        if (c.second)
            drills.push_back(makeDrill({{1.5, 5, 0, 0, 0}, {1.5, 9, 0, 0, 0}}));
        const auto s = sample(planner, drills);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[0].nLaserCmd, 1);
        EXPECT_EQ(s[0].nDelayUs, 200);
        EXPECT_EQ(s[1].nLaserCmd, 2);
        EXPECT_EQ(s[1].nDelayUs, c.wantDelay);
        if (c.second) {
            // The jump from (1.5, 0) upwards: its first sample is half a step on.
            EXPECT_EQ(s[1].nDrill, 1);
            EXPECT_NEAR(s[1].x, 1.5, 1e-12);
            EXPECT_NEAR(s[1].y, 0.5, 1e-12);
        } else {
            ASSERT_EQ(s.size(), 2u);
            EXPECT_NEAR(s[1].x, 2.0, 1e-12);
        }
    }
}

TEST(MovingAveragePlanner, ArcSamplesFollowTheAngleStepInBothSenses)
{
    const double r = 10;
    for (int kind : {1, 2}) {
        MovingAveragePlanner planner(100, 1.0, para(), layer(0, 0));
        // A line of 0.4 leaves 0.4 carried before the half circle.
        const auto s = sample(planner, {makeDrill({{r, -0.4, 0, 0, 0}, {r, 0, 0, 0, 0}, {-r, 0, kind, 0, 0}})});
        const double sense = kind == 2 ? 1.0 : -1.0;
        const int count = static_cast<int>((0.4 + kOfsPi * r) / 1.0);
        // The first line put one sample at its start; the arc adds the rest.
        ASSERT_EQ(s.size(), static_cast<size_t>(count) + 1);
        for (int k = 0; k < count; ++k) {
            const double a = sense * (1.0 / r) * (k + 1 - 0.4);
            EXPECT_NEAR(s[k + 1].x, r * std::cos(a), 1e-9) << kind << " " << k;
            EXPECT_NEAR(s[k + 1].y, r * std::sin(a), 1e-9) << kind << " " << k;
        }
        EXPECT_EQ(s.back().nLaserCmd, 2);
    }
}

TEST(MovingAveragePlanner, JumpsAreSampledAtTheSameStepAndARejectedArcEndsItsDrill)
{
    MovingAveragePlanner planner(100, 0.7, para(), layer(0, 0));
    // The second drill's arc has no radius: rejected, so its last line is
    // never sampled.
    const auto s = sample(planner, {makeDrill({{0, 0, 0, 0, 0}, {3.3, 0, 0, 0, 0}}),
                                    makeDrill({{3.3, 5, 0, 0, 0}, {3.3, 8, 0, 0, 0}, {3.3, 8, 1, 3.3, 8},
                                               {9, 8, 0, 0, 0}})});
    // Travel along the path: 3.3 on x, 5 of jump, 3 up.
    const double total = 3.3 + 5 + 3;
    ASSERT_EQ(s.size(), static_cast<size_t>(total / 0.7));
    for (size_t k = 0; k < s.size(); ++k) {
        const double along = (k + 1) * 0.7;
        const double x = along <= 3.3 ? along : 3.3;
        const double y = along <= 3.3 ? 0 : along - 3.3;
        EXPECT_NEAR(s[k].x, x, 1e-9) << k;
        EXPECT_NEAR(s[k].y, y, 1e-9) << k;
        const bool jump = along > 3.3 && along < 8.3;
        if (jump) {
            EXPECT_EQ(s[k].nDrill, 1);
            EXPECT_EQ(s[k].nVertex, 0);
            EXPECT_EQ(s[k].nLaserCmd, 0);
        }
    }
}

TEST(MovingAveragePlanner, PlatformIsTheMeanOfTheWindowWithTheEndsExtended)
{
    MovingAveragePlanner wide(100, 0.015, para(30), layer(0, 0));
    EXPECT_EQ(wide.WindowSize() / 2, 1400);

    // A zigzag of 40 samples under a window of 2 x 7 + 1, against the mean
    // written out.
    MovingAveragePlanner planner(100, 1.0, para(10.8), layer(0, 0));
    ASSERT_EQ(planner.WindowSize() / 2, 7);
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        TPathSample s;
        s.x = i * 0.5 + (i % 3) * 0.25;
        s.y = (i % 2) ? 1.0 : -1.0;
        planner.samples.push_back(s);
        x.push_back(s.x);
        y.push_back(s.y);
    }
    const auto at = [](const std::vector<double> &v, int j) {
        const int n = static_cast<int>(v.size());
        if (j < 0)
            return v[0] + -j * (v[0] - v[1]);
        if (j >= n)
            return v[n - 1] + (j - n + 1) * (v[n - 1] - v[n - 2]);
        return v[j];
    };
    planner.SmoothPlatform();
    for (int i = 0; i < 40; ++i) {
        double mx = 0, my = 0;
        for (int j = i - 7; j <= i + 7; ++j) {
            mx += at(x, j);
            my += at(y, j);
        }
        EXPECT_NEAR(planner.samples[i].fPlatX, mx / 15, 1e-12) << i;
        EXPECT_NEAR(planner.samples[i].fPlatY, my / 15, 1e-12) << i;
    }

    // A window far wider than the job: samples on a line stay on it.
    MovingAveragePlanner line(100, 0.001, para(100), layer(0, 0));
    const auto s = sample(line, {makeDrill({{0, 0, 0, 0, 0}, {0.03, 0.04, 0, 0, 0}})});
    line.SmoothPlatform();
    for (const TPathSample &p : line.samples) {
        EXPECT_NEAR(p.fPlatX, p.x, 1e-9);
        EXPECT_NEAR(p.fPlatY, p.y, 1e-9);
    }
    EXPECT_NEAR(line.fPlatformLength, 0.05 - 0.001, 1e-9);
}

TEST(MovingAveragePlanner, RampsStartFromStandstillUnderConstantJerk)
{
    // 0.5 mm per 1 ms: 500 mm/s; 1000 mm/s² gives a half time of 0.25 s.
    MovingAveragePlanner planner(1000, 0.5, para(0), layer(0, 0));
    sample(planner, {makeDrill({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}})});
    planner.SmoothPlatform();
    const size_t inner = planner.samples.size();
    ASSERT_TRUE(planner.AddRamps());
    const auto &s = planner.samples;
    const int r = 250;
    ASSERT_EQ(s.size(), inner + 4 * r);

    // The head ramp ends at the first sample, the tail ramp leaves the last;
    // both hold the platform and the point together.
    const auto steps = [&](size_t from, size_t count) {
        std::vector<double> out;
        for (size_t k = from; k < from + count; ++k)
            out.push_back(s[k + 1].fPlatX - s[k].fPlatX);
        return out;
    };
    const std::vector<double> head = steps(0, 2 * r);
    const std::vector<double> tail = steps(2 * r + inner - 1, 2 * r);
    for (size_t k = 0; k < 2 * r; ++k) {
        EXPECT_EQ(s[k].nDrill, -1);
        EXPECT_EQ(s[k].x - s[k].fPlatX, s[2 * r].x - s[2 * r].fPlatX);
    }
    // Rising from nearly 0 to the platform speed and falling back.
    EXPECT_LT(head.front(), 1e-4);
    EXPECT_NEAR(head.back(), 0.5, 0.01);
    EXPECT_NEAR(tail.front(), 0.5, 0.01);
    EXPECT_LT(tail.back(), 1e-4);
    for (size_t k = 1; k < head.size(); ++k) {
        EXPECT_GE(head[k], head[k - 1]);
        EXPECT_LE(tail[k], tail[k - 1]);
    }
    // Second differences of the steps (third of the positions) are constant
    // within each half.
    for (const auto *v : {&head, &tail}) {
        for (size_t half = 0; half < 2; ++half) {
            const size_t b = half * r;
            const double d2 = (*v)[b + 2] - 2 * (*v)[b + 1] + (*v)[b];
            for (size_t k = b + 1; k + 2 < b + r; ++k)
                EXPECT_NEAR((*v)[k + 2] - 2 * (*v)[k + 1] + (*v)[k], d2, 1e-9) << half << " " << k;
        }
    }
}

TEST(MovingAveragePlanner, NoRampWithoutMovementOrWithFewerThanTwoSamples)
{
    // Ramp count r = int(th / Ts + 0.5) is 0 when the acceleration is huge.
    MovingAveragePlanner quick(100, 1.0, para(0, 1e12), layer(0, 0));
    sample(quick, {makeDrill({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}})});
    quick.SmoothPlatform();
    ASSERT_TRUE(quick.AddRamps());
    EXPECT_EQ(quick.samples.size(), 10u);

    MovingAveragePlanner lone(100, 1.0, para(), layer(0, 0));
    TPathSample one;
    one.x = 3;
    one.y = 4;
    lone.samples.push_back(one);
    lone.SmoothPlatform();
    ASSERT_TRUE(lone.AddRamps());
    ASSERT_EQ(lone.samples.size(), 1u);
    EXPECT_EQ(lone.samples[0].fPlatX, 3);
    EXPECT_EQ(lone.samples[0].fPlatY, 4);
}

TEST(MovingAveragePlanner, JobBeyondTheSampleLimitIsRefusedWithoutFillingMemory)
{
    MovingAveragePlanner planner(100, 1.0, para(), layer(0, 0));
    const auto drill = makeDrill({{0, 0, 0, 0, 0}, {1e12, 0, 0, 0, 0}});
    EXPECT_FALSE(planner.SampleDrills({drill.get()}));
    EXPECT_TRUE(planner.samples.empty());
}
